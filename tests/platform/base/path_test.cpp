#include "path.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace plat;
namespace fs = std::filesystem;

namespace {

// An application folder of our own under the temp folder, found through
// DUNSO_APPDIR.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dunso-path-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("DUNSO_APPDIR", root_.c_str(), 1);
    ClearPathCache();
  }
  void TearDown() override {
    unsetenv("DUNSO_APPDIR");
    fs::remove_all(root_);
  }
  void Touch(const std::string& rel) {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << "x";
  }
  std::string App(const std::string& rel) const { return root_ + "/" + rel; }

  std::string root_;
};

}  // namespace

TEST_F(PathTest, AppPathComesFromTheEnvironmentWithATrailingSlash) {
  EXPECT_EQ(AppPath(), root_ + "/");
  setenv("DUNSO_APPDIR", (root_ + "/").c_str(), 1);
  EXPECT_EQ(AppPath(), root_ + "/");
}

TEST_F(PathTest, AppPathDefaultsToTheExecutablesFolder) {
  unsetenv("DUNSO_APPDIR");
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(AppPath(), exe.substr(0, exe.rfind('/') + 1));
}

TEST_F(PathTest, ComponentsMatchWithoutRegardToCase) {
  Touch("config/SET.xml");
  Touch("skin/ui/Ui.Zip");
  Touch("UserInfo/12/UserSet.xml");
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"Config\\set.xml", App("config/SET.xml")},
      {"CONFIG\\SET.XML", App("config/SET.xml")},
      {"config/SET.xml", App("config/SET.xml")},
      {"Skin\\UI\\ui.zip", App("skin/ui/Ui.Zip")},
      {"userinfo\\12\\userset.XML", App("UserInfo/12/UserSet.xml")},
      {"config\\\\set.xml", App("config/SET.xml")},  // doubled separator
      // written exactly as on disk, in every form
      {"config\\SET.xml", App("config/SET.xml")},
      {"config\\\\SET.xml", App("config/SET.xml")},
      {"skin\\ui\\..\\ui\\Ui.Zip", App("skin/ui/../ui/Ui.Zip")},
      {"skin\\UI\\..\\ui\\ui.zip", App("skin/ui/../ui/Ui.Zip")},
      {"config\\", App("config/")},
      {"config\\SET.xml\\", App("config/SET.xml/")},  // a file named as a folder keeps the separator
      // the folders written exactly, the last name in another case or missing
      {"skin\\ui\\ui.zip", App("skin/ui/Ui.Zip")},
      {"skin\\ui\\missing.png", App("skin/ui/missing.png")},
      {"skin\\ui\\Gone\\x.png", App("skin/ui/Gone/x.png")},
      {"Skin\\ui\\NEW\\x.png", App("skin/ui/NEW/x.png")},
      {"UserInfo\\12\\userset.xml", App("UserInfo/12/UserSet.xml")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ResolvePath(std::string_view(c.in)), c.out);
  }
  EXPECT_EQ(ResolvePath(u"Config\\Set.xml"), App("config/SET.xml"));
  // An absolute path with the application folder in front works too.
  EXPECT_EQ(ResolvePath(root_ + "/CONFIG\\set.xml"), App("config/SET.xml"));
}

TEST_F(PathTest, NewFilesGoIntoTheExistingFolderOfOtherCase) {
  fs::create_directories(App("config"));
  const std::string p = ResolvePath(std::string_view("Config\\new.xml"));
  EXPECT_EQ(p, App("config/new.xml"));
  std::ofstream(p) << "made";
  EXPECT_TRUE(fs::exists(App("config/new.xml")));
  EXPECT_FALSE(fs::exists(App("Config")));
  // Missing folders below an existing one keep the caller's spelling.
  EXPECT_EQ(ResolvePath(std::string_view("CONFIG\\Sub\\Deeper\\a.txt")),
            App("config/Sub/Deeper/a.txt"));
  // A trailing separator names a folder and stays.
  EXPECT_EQ(ResolvePath(std::string_view("Config\\")), App("config/"));
}

TEST_F(PathTest, ANameThatAppearsLaterIsFound) {
  fs::create_directories(App("temp"));
  Touch("temp/a.jpg");
  // Date the folder back so its listing counts as settled: a cached miss
  // is then believed until the folder changes.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, App("temp").c_str(), old, 0), 0);
  EXPECT_EQ(ResolvePath(std::string_view("Temp\\A.JPG")), App("temp/a.jpg"));
  EXPECT_EQ(ResolvePath(std::string_view("Temp\\dbConfig.dat")), App("temp/dbConfig.dat"));
  Touch("temp/DBCONFIG.DAT");
  EXPECT_EQ(ResolvePath(std::string_view("Temp\\dbConfig.dat")), App("temp/DBCONFIG.DAT"));
}

TEST_F(PathTest, AMissInAFolderBehindALinkFollowsTheFolderItself) {
  fs::create_directories(App("store/seal"));
  fs::create_directory_symlink(App("store/seal"), App("seal"));
  // The folder and the link both dated back: a cached miss is believed
  // until the folder the link points to changes.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, App("store/seal").c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, App("seal").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ResolvePath(std::string_view("seal\\7_2.png")), App("seal/7_2.png"));
  Touch("store/seal/7_2.PNG");
  EXPECT_EQ(ResolvePath(std::string_view("seal\\7_2.png")), App("seal/7_2.PNG"));
  EXPECT_EQ(ResolvePath(std::string_view("SEAL\\7_2.png")), App("seal/7_2.PNG"));
}

TEST_F(PathTest, ARenamedEntryIsFoundUnderItsNewName) {
  Touch("config/SET.xml");
  EXPECT_EQ(ResolvePath(std::string_view("config\\set.xml")), App("config/SET.xml"));
  fs::rename(App("config/SET.xml"), App("config/Set.Xml"));
  EXPECT_EQ(ResolvePath(std::string_view("config\\set.xml")), App("config/Set.Xml"));
  fs::remove(App("config/Set.Xml"));
  EXPECT_EQ(ResolvePath(std::string_view("config\\set.xml")), App("config/set.xml"));
}

TEST_F(PathTest, AnExactMatchWinsOverOtherSpellings) {
  Touch("data/File.txt");
  Touch("data/file.txt");
  EXPECT_EQ(ResolvePath(std::string_view("data\\file.txt")), App("data/file.txt"));
  EXPECT_EQ(ResolvePath(std::string_view("data\\File.txt")), App("data/File.txt"));
}

TEST_F(PathTest, APathAskedForAgainFollowsTheChangesOnDisk) {
  Touch("Icon/u_2.gif");
  const std::string_view asked("icon\\U_2.GIF");
  EXPECT_EQ(ResolvePath(asked), App("Icon/u_2.gif"));
  EXPECT_EQ(ResolvePath(asked), App("Icon/u_2.gif"));
  // The folder renamed: the entry found before has gone.
  fs::rename(App("Icon"), App("ICON"));
  EXPECT_EQ(ResolvePath(asked), App("ICON/u_2.gif"));
  // The exact spelling, made later, wins.
  Touch("icon/U_2.GIF");
  EXPECT_EQ(ResolvePath(asked), App("icon/U_2.GIF"));
  fs::remove_all(App("icon"));
  EXPECT_EQ(ResolvePath(asked), App("ICON/u_2.gif"));
  // Nothing of that name any more: the caller's spelling.
  fs::remove_all(App("ICON"));
  EXPECT_EQ(ResolvePath(asked), App("icon/U_2.GIF"));
}

// A missing name in a folder written in another letter case is looked for
// in the folder found for that spelling before; that folder renamed, made
// in the exact spelling, or gone, the paths follow the disk. A path that
// steps back with ".." teaches nothing about the folders it names.
TEST_F(PathTest, AFolderOfAnotherCaseIsRememberedWhileItStays) {
  Touch("seal/1.gif");
  fs::create_directories(App("x"));
  EXPECT_EQ(ResolvePath(std::string_view("x\\..\\Seal\\5.bmp")), App("x/../seal/5.bmp"));
  EXPECT_EQ(ResolvePath(std::string_view("x\\Seal\\5.bmp")), App("x/Seal/5.bmp"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ResolvePath(std::string_view("Seal\\5.bmp")), App("seal/5.bmp"));
    EXPECT_EQ(ResolvePath(std::string_view("Seal\\1.GIF")), App("seal/1.gif"));
  }
  fs::rename(App("seal"), App("SEAL"));
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\5.bmp")), App("SEAL/5.bmp"));
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\1.GIF")), App("SEAL/1.gif"));
  Touch("Seal/other.txt");
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\5.bmp")), App("Seal/5.bmp"));
  fs::remove_all(App("Seal"));
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\5.bmp")), App("SEAL/5.bmp"));
  fs::remove_all(App("SEAL"));
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\5.bmp")), App("Seal/5.bmp"));
  Touch("sEaL/sub/a.txt");
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\SUB\\b.txt")), App("sEaL/sub/b.txt"));
  EXPECT_EQ(ResolvePath(std::string_view("Seal\\SUB\\A.TXT")), App("sEaL/sub/a.txt"));
}

// A caller that looked for the path as written and found no file there
// gets what ResolvePath gives, asked first and asked again (cached).
TEST_F(PathTest, APathNotFoundAsWrittenResolvesAsAnyOther) {
  Touch("Pic/A.png");
  Touch("pic2/b.png");
  fs::create_directories(App("dir/c.png"));
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, App("Pic").c_str(), old, 0), 0);
  const char* asked[] = {"Pic/a.PNG", "pic/A.png", "Pic/missing.png", "Pic/Sub/missing.png",
                         "nofolder/x.png", "pic2//B.png", "dir/c.png", "dir/C.PNG"};
  for (int round = 0; round < 2; ++round)
    for (const char* rel : asked) {
      const std::string path = App(rel);
      EXPECT_EQ(ResolvePathNotAsWritten(path), ResolvePath(std::string_view(path))) << rel << " round " << round;
    }
  EXPECT_EQ(ResolvePathNotAsWritten(App("pic/A.png")), App("Pic/A.png"));
  EXPECT_EQ(ResolvePathNotAsWritten(App("Pic/missing.png")), App("Pic/missing.png"));
  // A name that appears in the settled folder afterwards is found.
  Touch("Pic/Missing.PNG");
  EXPECT_EQ(ResolvePathNotAsWritten(App("Pic/missing.png")), App("Pic/Missing.PNG"));
}

TEST_F(PathTest, NonAsciiNamesMatchByteForByte) {
  Touch("skin/主题/Bg.png");
  EXPECT_EQ(ResolvePath(std::string_view("SKIN\\主题\\bg.PNG")), App("skin/主题/Bg.png"));
  EXPECT_EQ(ResolvePath(u"skin\\主题\\BG.png"), App("skin/主题/Bg.png"));
}

// A library finds its own file's folder through one of its functions; the
// program's own code gives the program's folder.
TEST(ModuleFolder, TheFolderOfTheFileHoldingTheAddress) {
  const std::string self = ModuleFolder(reinterpret_cast<const void*>(&ModuleFolder));
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self, fs::canonical("/proc/self/exe").parent_path().string() + "/");

  const std::string libc = ModuleFolder(dlsym(RTLD_DEFAULT, "abort"));
  ASSERT_FALSE(libc.empty());
  EXPECT_EQ(libc.back(), '/');
  EXPECT_NE(libc, self);
  bool found = false;
  for (const auto& e : fs::directory_iterator(libc))
    if (e.path().filename().string().rfind("libc.so", 0) == 0) found = true;
  EXPECT_TRUE(found) << libc;

  int on_stack = 0;
  EXPECT_EQ(ModuleFolder(&on_stack), "");
}

// Replacing a file: the new contents arrive whole, the old file's mode stays
// unless one is given (whatever the umask), and a failed step reports its
// errno, keeps the old contents and leaves no temporary file beside it.
TEST_F(PathTest, ReplaceFileSwapsWholeContentsAndKeepsOrSetsTheMode) {
  const std::string file = App("data.bin");
  const auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto entries = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++n;
    return n;
  };
  const auto mode = [&] { return fs::status(file).permissions() & fs::perms::mask; };

  const mode_t old_mask = umask(077);
  ASSERT_EQ(ReplaceFile(file, std::string("a\0b", 3)), 0);  // new: 0644 whatever the umask
  EXPECT_EQ(read(), std::string("a\0b", 3));
  EXPECT_EQ(mode(), fs::perms(0644));

  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  const std::string big(1 << 20, 'z');
  ASSERT_EQ(ReplaceFile(file, big), 0);  // the replaced file's mode stays
  EXPECT_EQ(read(), big);
  EXPECT_EQ(mode(), fs::perms(0600));
  ASSERT_EQ(ReplaceFile(file, "", 0640), 0);  // a given mode wins
  EXPECT_EQ(read(), "");
  EXPECT_EQ(mode(), fs::perms(0640));
  umask(old_mask);
  EXPECT_EQ(entries(), 1u);

  // A folder in the way of the rename, and a folder that does not exist.
  ASSERT_EQ(ReplaceFile(file, "kept"), 0);
  fs::create_directory(App("dir"));
  std::ofstream(App("dir/inside")) << "x";
  EXPECT_NE(ReplaceFile(App("dir"), "new"), 0);
  EXPECT_TRUE(fs::is_directory(App("dir")));
  EXPECT_EQ(ReplaceFile(App("missing/data.bin"), "new"), ENOENT);
  EXPECT_EQ(read(), "kept");
  EXPECT_EQ(entries(), 2u);  // data.bin and dir: no temporary file left
}

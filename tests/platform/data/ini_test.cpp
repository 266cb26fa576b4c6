// Ini files: reading switches as the programs did, and rewriting one key
// atomically while every other line stays as the operator left it.
#include "inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together give a test its own folder, so tests can run
    // side by side in separate processes.
    dir_ = fs::temp_directory_path() / ("ini_test_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Rights come back first: a test that stopped while the folder was read-only would otherwise
    // leave files that cannot be deleted.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::string Path() const { return (dir_ / "LogConfig.ini").string(); }
  // The stream is a temporary, so it is flushed and closed when the statement ends and the text is
  // on disk before an IniFile opens it.
  void Write(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
  std::string Read() {
    std::ifstream f(Path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

}  // namespace

TEST_F(IniTest, IntegersAsTheSwitchesAreWritten) {
  Write(
      "; switches\n"
      "[Config]\n"
      "Net = 0\n"
      "hex=0x1F\n"
      "dollar=$10\n"
      "neg=-3\n"
      "word=on\n"
      "empty=\n"
      "big=99999999999999999999999\n"
      "[other]\n"
      "other=5\n");
  const plat::IniFile ini(Path());
  // Both hex forms count: 0x1F is 31 and $10 is 16. Words, empty values and numbers too big for
  // the type give the default 7, as does a key that stands in another section. Keys and sections
  // match without regard to case.
  struct Case {
    const char* key;
    long long want;
  } cases[] = {
      {"Net", 0},  {"NET", 0},     {"hex", 31},    {"dollar", 16}, {"neg", -3},
      {"word", 7}, {"empty", 7},   {"big", 7},     {"missing", 7}, {"other", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("config", c.key, 7), c.want) << c.key;
  EXPECT_EQ(ini.ReadInteger("OTHER", "other", 7), 5);
  EXPECT_EQ(ini.ReadString("config", "word"), "on");
  // A section that does not exist gives no value at all.
  EXPECT_FALSE(ini.ReadString("nosection", "Net"));
}

TEST_F(IniTest, AMissingFileReadsEmptyAndIsCreatedOnSave) {
  plat::IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("config", "X", 1), 1);
  ASSERT_TRUE(ini.WriteString("config", "X", "1"));
  ASSERT_EQ(ini.Save(), 0);
  // A file made from nothing gets plain line feeds, as there are no existing line ends to follow.
  EXPECT_EQ(Read(), "[config]\nX=1\n");
}

TEST_F(IniTest, RewritingOneKeyKeepsEveryOtherLine) {
  // Line ends are CR LF and X has blanks around its value, so lines that are wrongly rewritten or
  // normalised show up in the comparison.
  Write("; kept comment\r\n[a]\r\nk=1\r\n\r\n[config]\r\nNet=1\r\nX = 5 \r\n\r\n[z]\r\nq=2\r\n");
  {
    plat::IniFile ini(Path());
    ASSERT_TRUE(ini.WriteString("CONFIG", "x", "0"));  // an existing key, other case
    ASSERT_TRUE(ini.WriteString("config", "New", "1"));  // after the section's last entry
    ASSERT_TRUE(ini.WriteString("fresh", "k", "1"));     // a new section at the end
    ASSERT_EQ(ini.Save(), 0);
  }
  // The rewritten line takes the caller's spelling and drops the blanks: X = 5 becomes x=0, while
  // the section header keeps its own case. New lands before the blank line that closes the
  // section, and added lines take over the CR LF.
  EXPECT_EQ(Read(),
            "; kept comment\r\n[a]\r\nk=1\r\n\r\n[config]\r\nNet=1\r\nx=0\r\nNew=1\r\n\r\n[z]\r\nq=2\r\n"
            "[fresh]\r\nk=1\r\n");
  const plat::IniFile again(Path());
  EXPECT_EQ(again.ReadInteger("config", "X", 7), 0);
  EXPECT_EQ(again.ReadInteger("a", "k", 7), 1);
}

TEST_F(IniTest, NamesThatCannotStandInTheFileAreRefused) {
  plat::IniFile ini(Path());
  // Written out, these names would read back as something else: a=b splits at the first equals
  // sign, [x looks like a section, and ;x or #x like a comment.
  for (const char* key : {"", "a=b", "a\nb", "[x", ";x", "#x", "  "})
    EXPECT_FALSE(ini.WriteString("config", key, "1")) << key;
  EXPECT_FALSE(ini.WriteString("con]fig", "k", "1"));
  // A line end inside the value would put a section header of its own into the file.
  EXPECT_FALSE(ini.WriteString("config", "k", "1\n[evil]"));
  // The length is given because a plain literal would end at the zero byte and pass as the
  // harmless key a.
  EXPECT_FALSE(ini.WriteString("config", std::string_view("a\0b", 3), "1"));
  ASSERT_EQ(ini.Save(), 0);
  EXPECT_EQ(Read(), "");
}

TEST_F(IniTest, AFailedRenameLeavesNoTemporaryFile) {
  // A file cannot be renamed over a folder, so the save gets as far as its last step and then
  // fails.
  fs::create_directories(Path());  // a folder where the file should be
  plat::IniFile ini(Path());
  ASSERT_TRUE(ini.WriteString("config", "Net", "0"));
  EXPECT_NE(ini.Save(), 0);
  EXPECT_TRUE(fs::is_directory(Path()));
  // The one entry left is the folder itself; a forgotten temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniTest, AReadOnlyFolderLeavesTheOldFileAndNoTemporaryFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Write("[config]\nNet=1\n");
  plat::IniFile ini(Path());
  ASSERT_TRUE(ini.WriteString("config", "Net", "0"));
  // Without write permission on the folder no new file can be made or renamed there, even though
  // the ini file itself is still writable.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_NE(ini.Save(), 0);
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Read(), "[config]\nNet=1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniTest, SaveReplacesTheFileInOneStepAndKeepsItsMode) {
  Write("[config]\nNet=1\n");
  // Owner-only differs from what a new file usually gets, so finding it again after the save means
  // the mode was carried over from the old file.
  ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
  struct stat before {};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  plat::IniFile ini(Path());
  ASSERT_TRUE(ini.WriteString("config", "Net", "0"));
  ASSERT_EQ(ini.Save(), 0);
  struct stat after {};
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file was renamed into place";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(Read(), "[config]\nNet=0\n");
}

// The skin resource manager: pictures cached by name with the disk asked on
// every request, both kinds of picture in one entry, the messages of
// missing and broken files, and layouts read from skin archives made by
// Info-ZIP `zip` (tests/fixtures/v2/layouts.py), including entries at and
// over the size limit and entries whose data disagree with their
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dialogs.h"
#include "gfx.h"
#include "py_fixture.h"
#include "text.h"
#include "v2_log_monitor.h"
#include "vg_resmanager.h"

namespace {

// Runs both fixture scripts with the folder as their argument. A script that exits with anything
// but 0 gives an empty string, which SetUp turns into a failed test. The result ends in a slash
// because callers append relative names to it directly.
std::string MakeSkins(const std::filesystem::path& dir) {
  for (const char* script : {"/tests/fixtures/v2skins.py", "/tests/fixtures/v2/layouts.py"}) {
    const std::string cmd = fixture::Python() + " " + fixture::Quote(std::string(DUNSO_SOURCE_DIR) + script) + " " +
                            fixture::Quote(dir.string());
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return dir.string() + "/";
}

// Each test gets its own skin folder and an empty manager. The program path is a global, so SetUp
// points it at the new folder before the test body makes its first request.
class VgResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = MakeSkins(dir.path());
    ASSERT_FALSE(app.empty());
    v4Func.AppPath = plat::FromUtf8(app);
    plat::SetDialogBackend(nullptr);
    // The headless backend is shared by the tests of the process; without the reset, messages of
    // an earlier test would be counted in this one.
    plat::HeadlessDialogBackend().Reset();
  }
  std::vector<UnicodeString> Messages() const {
    std::vector<UnicodeString> out;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) out.push_back(m.Text);
    return out;
  }
  std::vector<Byte> FileBytes(const std::string& rel) {
    std::vector<Byte> b;
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value;
    // after a failure the caller goes on with whatever was read.
    EXPECT_TRUE(plat::ReadFileBytes(app + rel, b)) << rel;
    return b;
  }

  // Declared before the manager, so it is destroyed after it and the folder outlives the object
  // that reads from it.
  fixture::TempDir dir;
  std::string app;
  TvgResManager res;
};

TEST_F(VgResTest, PicturesAreCachedByNameAndTheDiskIsAskedEveryTime) {
  TvgBitmap* b = nullptr;
  ASSERT_TRUE(res.Get(u"skin9.png", b));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->PixelAt(0, 0), 0xFFFF0000u);
  TvgBitmap* again = nullptr;
  // Names are matched without regard to case, so this request finds the first entry and does not
  // add a second.
  EXPECT_TRUE(res.Get(u"SKIN9.PNG", again));
  EXPECT_EQ(again, b) << "the same bitmap, not loaded again";
  EXPECT_EQ(res.Items().size(), 1u);
  // Renaming takes the file off the disk but leaves the entry alone. The request then fails and
  // nulls the pointer, and once the file is back the same bitmap is handed out again.
  std::filesystem::rename(app + "skin9.png", app + "gone.png");
  EXPECT_FALSE(res.Get(u"skin9.png", again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(res.Items().size(), 1u) << "still cached";
  std::filesystem::rename(app + "gone.png", app + "skin9.png");
  EXPECT_TRUE(res.Get(u"skin9.png", again));
  EXPECT_EQ(again, b);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(VgResTest, APictureMissingAtFirstIsFoundOnceItComesInAnySpelling) {
  std::filesystem::create_directories(app + "seal");
  TvgBitmap* b = nullptr;
  // Asked twice, so that a name already known to be missing is covered as well as a new one.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(res.Get(u"seal\\7_2.png", b));
    EXPECT_EQ(b, nullptr);
  }
  // The copy differs from the request only in the case of its extension, and the request separates
  // folder and file with a backslash; both must be bridged to find it.
  std::filesystem::copy_file(app + "skin9.png", app + "seal/7_2.PNG");
  ASSERT_TRUE(res.Get(u"seal\\7_2.png", b)) << "found in its other spelling";
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 30);
  std::filesystem::remove(app + "seal/7_2.PNG");
  EXPECT_FALSE(res.Get(u"seal\\7_2.png", b)) << "gone again";
  // Missing at its last request, then in the folder as written, as a
  // folder of that name, and gone: each request follows the disk, also
  // once the folder's listing is settled (dated back).
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Sets the folder's access and modification times far into the past. Adding or removing a file
  // in it moves the modification time to the present again, so the steps below start from an old
  // listing that then changes.
  ASSERT_EQ(utimensat(AT_FDCWD, (app + "seal").c_str(), old, 0), 0);
  EXPECT_FALSE(res.Get(u"seal\\7_2.png", b));
  EXPECT_FALSE(res.Get(u"seal\\7_2.png", b));
  std::filesystem::copy_file(app + "skin9.png", app + "seal/7_2.png");
  EXPECT_TRUE(res.Get(u"seal\\7_2.png", b)) << "written as asked";
  std::filesystem::remove(app + "seal/7_2.png");
  EXPECT_FALSE(res.Get(u"seal\\7_2.png", b));
  std::filesystem::create_directory(app + "seal/7_2.png");
  EXPECT_FALSE(res.Get(u"seal\\7_2.png", b)) << "a folder is no picture";
}

TEST_F(VgResTest, HasLoadsAndInitEmpties) {
  // Has leaves a cached entry behind for a picture that exists and none for one that doesn't,
  // hence the single item below.
  EXPECT_TRUE(res.Has(u"pic.bmp"));
  EXPECT_FALSE(res.Has(u"no_such.png"));
  ASSERT_EQ(res.Items().size(), 1u);
  EXPECT_EQ(res.Items()[0]->sName, u"pic.bmp");
  res.Init(v4Func.AppPath + u"skin\\");
  EXPECT_TRUE(res.Items().empty());
  TvgBitmap* b = nullptr;
  EXPECT_TRUE(res.Get(u"pic.bmp", b));
  EXPECT_EQ(b->Width(), 4);
  EXPECT_TRUE(Messages().empty()) << "a missing picture is no message";
}

TEST_F(VgResTest, BothKindsOfOneNameShareTheEntry) {
  TvgBitmap* b = nullptr;
  plat::TBitmap32* b32 = nullptr;
  ASSERT_TRUE(res.Get32(u"alpha.png", b32));
  ASSERT_NE(b32, nullptr);
  // The shift leaves the alpha byte of the second pixel in the first row.
  EXPECT_EQ(b32->Row(0)[1] >> 24, 128u) << "the alpha channel kept";
  ASSERT_TRUE(res.Get(u"Alpha.png", b)) << "the other kind is decoded into the same entry";
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 3);
  EXPECT_EQ(res.Items().size(), 1u);
  // Decoding the second kind must not replace the first: a pointer handed out earlier still has to
  // be the entry's bitmap.
  plat::TBitmap32* same = nullptr;
  EXPECT_TRUE(res.Get32(u"alpha.png", same));
  EXPECT_EQ(same, b32);
}

TEST_F(VgResTest, MissingAndBrokenFilesTable) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; the manager and the
    // path are passed in.
    void (*call)(TvgResManager&, const UnicodeString&);
    const char* file;
    const char16_t* message;  // before the path; none: no message
    // A file that isn't there adds no entry, while one that is there but cannot be decoded does.
    // Add32 reports a valid BMP as a PNG error too, and Add says nothing about a broken file.
    std::size_t entries;
  } cases[] = {
      {[](TvgResManager& r, const UnicodeString& f) { r.Add(u"x", f); }, "missing.png", u"未找到资源文件:", 0},
      {[](TvgResManager& r, const UnicodeString& f) { r.Add32(u"x", f); }, "missing.png", u"未找到资源文件:", 0},
      {[](TvgResManager& r, const UnicodeString& f) { r.Add32(u"x", f); }, "broken.png", u"Load png Error:", 1},
      {[](TvgResManager& r, const UnicodeString& f) { r.Add32(u"x", f); }, "pic.bmp", u"Load png Error:", 1},
      {[](TvgResManager& r, const UnicodeString& f) { r.Add(u"x", f); }, "broken.png", nullptr, 1},
  };
  for (const auto& c : cases) {
    // All rows register the same name x, so a shared manager would blur the entry counts.
    TvgResManager fresh;
    plat::HeadlessDialogBackend().Reset();
    const UnicodeString path = v4Func.AppPath + plat::FromUtf8(c.file);
    c.call(fresh, path);
    EXPECT_EQ(fresh.Items().size(), c.entries) << c.file;
    const auto msgs = Messages();
    if (c.message) {
      ASSERT_EQ(msgs.size(), 1u) << c.file;
      EXPECT_EQ(msgs[0], c.message + path) << c.file;
    } else {
      EXPECT_TRUE(msgs.empty()) << c.file;
    }
  }
  // an entry whose picture did not decode hands out an empty bitmap
  plat::TBitmap32* b32 = nullptr;
  // Success here means only that the entry exists, so a caller has to look at Empty() before using
  // the picture. The table's last row reset the messages and added none, so the one counted below
  // comes from this request.
  EXPECT_TRUE(res.Get32(u"broken.png", b32));
  ASSERT_NE(b32, nullptr);
  EXPECT_TRUE(b32->Empty());
  EXPECT_TRUE(res.Get32(u"broken.png", b32));
  EXPECT_EQ(Messages().size(), 1u) << "decoded once, reported once";
}

TEST_F(VgResTest, ZipEntriesTable) {
  res.InitZipSkin(u"skin\\ui\\ui.zip");
  const std::vector<Byte> sample = FileBytes("skin/ui/sample/sample.xml");
  // The bare file name and the path with folders find the same entry, in any case and with either
  // slash. The size limit is inclusive: 614400 bytes are read and 614401 are refused. An empty
  // name and one of 255 letters simply find nothing.
  struct Case {
    std::u16string name;
    bool found;
    std::size_t size;
  } cases[] = {
      {u"sample.xml", true, sample.size()},
      {u"skin\\ui\\sample\\sample.xml", true, sample.size()},
      {u"SKIN/UI/SAMPLE/SAMPLE.XML", true, sample.size()},
      {u"big_614400.xml", true, 614400},
      {u"big_614401.xml", false, 0},
      {u"nothing.xml", false, 0},
      {u"", false, 0},
      {std::u16string(255, u'a'), false, 0},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that a refused request can be seen to leave the caller's buffer as it
    // was.
    std::vector<Byte> fs = {1, 2, 3};
    EXPECT_EQ(res.GetZipFile(c.name, &fs), c.found) << plat::ToUtf8(c.name);
    if (c.found) EXPECT_EQ(fs.size(), c.size) << plat::ToUtf8(c.name);
    else EXPECT_EQ(fs, (std::vector<Byte>{1, 2, 3})) << "left untouched";
  }
  std::vector<Byte> fs;
  ASSERT_TRUE(res.GetZipFile(u"sample.xml", &fs));
  EXPECT_EQ(fs, sample);
  // A null target is refused even though the entry was read a moment ago.
  EXPECT_FALSE(res.GetZipFile(u"sample.xml", nullptr));
}

TEST_F(VgResTest, EntriesThatDisagreeWithTheirDirectoryAreRefusedAndLogged) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  res.InitZipSkin(u"skin\\ui\\bad.zip");
  std::vector<Byte> fs;
  // The sound entry is read from the same archive, so the refusals below concern single entries
  // and not the archive as a whole.
  EXPECT_TRUE(res.GetZipFile(u"good.xml", &fs));
  EXPECT_FALSE(res.GetZipFile(u"crc.xml", &fs));
  EXPECT_FALSE(res.GetZipFile(u"size.xml", &fs));
  EXPECT_TRUE(log.WaitFor("TvgResManager.GetZipFile: entry crc.xml could not be read"));
  EXPECT_TRUE(log.WaitFor("TvgResManager.GetZipFile: entry size.xml could not be read"));
}

TEST_F(VgResTest, NoArchiveIsLoggedAndReadsNothing) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  std::vector<Byte> fs;
  EXPECT_FALSE(res.GetZipFile(u"sample.xml", &fs)) << "nothing opened yet";
  res.InitZipSkin(u"skin\\ui\\none.zip");
  EXPECT_FALSE(res.GetZipFile(u"sample.xml", &fs));
  // The logged path is the program folder followed by the name just as it was passed, backslashes
  // included.
  EXPECT_TRUE(log.WaitFor("TvgResManager.InitZipSkin: no skin archive " + app + "skin\\ui\\none.zip"));
}

}  // namespace

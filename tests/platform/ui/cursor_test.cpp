// Numbered cursors from .cur files: the reader keeps the hot spot and the
// picture's size, refuses broken files with a reason, and a window shows
// (headless: records) the number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "icofile.h"
#include "window.h"

using namespace plat;

namespace {

// Overwrites two bytes in place, low byte first, and never grows v, so at + 1 must already be
// inside it.
void Put16(std::vector<Byte>& v, std::size_t at, unsigned x) {
  v[at] = Byte(x);
  v[at + 1] = Byte(x >> 8);
}
// Low byte first as well: 40 becomes 28 00 00 00 in hex.
void Put32(std::vector<Byte>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + std::size_t(i)] = Byte(x >> (8 * i));
}

// A one-picture cursor file: a 32-bit bitmap of w x h (rows bottom up, the
// left half opaque red, the right half clear) and its mask.
std::vector<Byte> CurFile(int w, int h, int hotX, int hotY) {
  // Pixel rows need no padding at four bytes each, but mask rows hold one bit per pixel and are
  // rounded up to four bytes: a width of 48 gives 79 / 32 = 2 words, so 8 bytes a row.
  const std::size_t rows = std::size_t(w) * h * 4, mask = std::size_t((w + 31) / 32 * 4) * h;
  const std::size_t image = 40 + rows + mask;
  // 22 is the 6-byte header plus one 16-byte directory entry. The vector starts zeroed, which
  // leaves the right half clear and the mask empty without further writes.
  std::vector<Byte> f(22 + image);
  // Type 2 marks a cursor, where an icon has 1.
  Put16(f, 2, 2);
  Put16(f, 4, 1);
  f[6] = Byte(w);
  f[7] = Byte(h);
  // A cursor's entry keeps the hot spot in the two fields that an icon uses for planes and bit
  // depth.
  Put16(f, 10, unsigned(hotX));
  Put16(f, 12, unsigned(hotY));
  Put32(f, 14, std::uint32_t(image));
  Put32(f, 18, 22);
  Put32(f, 22, 40);
  Put32(f, 26, std::uint32_t(w));
  // The bitmap header's height counts picture and mask together, so 32 rows are stored as 64.
  Put32(f, 30, std::uint32_t(h * 2));
  Put16(f, 34, 1);
  Put16(f, 36, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) Put32(f, 62 + (std::size_t(y) * w + x) * 4, 0xFFFF0000u);
  return f;
}

// Gives each test real files to load and removes them afterwards. The process id and a running
// number in the name keep parallel runs and several files of one test apart.
class CursorFiles : public ::testing::Test {
 protected:
  std::string Write(const std::vector<Byte>& bytes) {
    const std::string p = ::testing::TempDir() + "cursor_" + std::to_string(::getpid()) + "_" +
                          std::to_string(files_++) + ".cur";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller reads the path.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    paths_.push_back(p);
    return p;
  }
  void TearDown() override {
    for (const auto& p : paths_) ::unlink(p.c_str());
  }
  int files_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace

TEST_F(CursorFiles, KeepsTheHotSpotAndTheSize) {
  struct Case {
    int w, h, hotX, hotY;
  };
  // Unequal sides would show width and height swapped; 47,31 is the last pixel of a 48 x 32
  // picture and 0,0 the first.
  const Case cases[] = {{32, 32, 6, 6}, {48, 32, 47, 31}, {16, 24, 0, 0}};
  int n = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    std::string error;
    ASSERT_TRUE(LoadCursorFile(n, Write(CurFile(c.w, c.h, c.hotX, c.hotY)), &error)) << error;
    const CursorPicture* p = FindCursorPicture(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Picture.Width, c.w);
    EXPECT_EQ(p->Picture.Height, c.h);
    EXPECT_EQ(p->HotX, c.hotX);
    EXPECT_EQ(p->HotY, c.hotY);
    // Top left opaque red, top right clear: rows came bottom up.
    EXPECT_EQ(p->Picture.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(p->Picture.Row(0)[c.w - 1] >> 24, 0u);
    ++n;
  }
}

TEST_F(CursorFiles, RefusesBrokenFilesWithTheirReasonAndKeepsTheOldPicture) {
  // Number 50 gets a good picture with hot spot 3,4. Each broken file below is loaded under the
  // same number, so the final checks can tell whether a failed load touched it.
  ASSERT_TRUE(LoadCursorFile(50, Write(CurFile(32, 32, 3, 4))));
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"three bytes", {0, 0, 2}, "cur: not a cursor file"});
  auto icon = CurFile(32, 32, 1, 1);
  Put16(icon, 2, 1);
  cases.push_back({"an icon file", icon, "cur: not a cursor file"});
  auto many = CurFile(32, 32, 1, 1);
  // 500 entries of 16 bytes would need 8006 bytes with the header, and the whole file has 4286.
  Put16(many, 4, 500);
  cases.push_back({"more entries than bytes", many, "cur: bad directory"});
  auto far = CurFile(32, 32, 1, 1);
  Put32(far, 18, 1u << 30);
  cases.push_back({"picture beyond the file", far, "cur: no picture inside the file"});
  auto longer = CurFile(32, 32, 1, 1);
  // The picture starts at 22, so a length equal to the file's size ends 22 bytes past it.
  Put32(longer, 14, std::uint32_t(longer.size()));
  cases.push_back({"picture longer than the file", longer, "cur: no picture inside the file"});
  auto cut = CurFile(32, 32, 1, 1);
  // The entry's length is set to the 140 bytes that remain, so the directory is consistent and
  // only the row data is short: 100 bytes where 32 x 32 needs 4096.
  cut.resize(22 + 40 + 100);
  Put32(cut, 14, 140);
  cases.push_back({"rows cut short", cut, "cur: entry cut short"});
  auto odd = CurFile(32, 32, 1, 1);
  // Read as a signed number this is -16.
  Put32(odd, 30, 0xFFFFFFF0u);
  cases.push_back({"negative height", odd, "cur: bad picture size"});
  cases.push_back({"hot spot outside", CurFile(32, 32, 32, 5), "cur: hot spot outside the picture"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(LoadCursorFile(50, Write(c.bytes), &error));
    EXPECT_EQ(error, c.reason);
    Bitmap32 pic;
    int x = -1, y = -1;
    EXPECT_FALSE(DecodeCur(c.bytes, pic, x, y));
  }
  std::string error;
  EXPECT_FALSE(LoadCursorFile(50, ::testing::TempDir() + "no_such_cursor.cur", &error));
  EXPECT_EQ(error, "the file cannot be read");
  // The file is good here; the number alone, just outside the range at either end, causes the
  // refusal.
  EXPECT_FALSE(LoadCursorFile(0, Write(CurFile(32, 32, 1, 1)), &error));
  EXPECT_FALSE(LoadCursorFile(kMaxCursorNumber + 1, Write(CurFile(32, 32, 1, 1)), &error));
  const CursorPicture* kept = FindCursorPicture(50);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->HotX, 3);
  EXPECT_EQ(kept->HotY, 4);
  EXPECT_EQ(FindCursorPicture(0), nullptr);
}

TEST_F(CursorFiles, AWindowRecordsTheNumberItShows) {
  UseUiBackend(UiBackend::Headless);
  // The events object is declared before the window, so it outlives it.
  struct Quiet : WindowEvents {
    void OnPaint(Bitmap32&, const Rect&) override {}
  } events;
  auto w = CreateWindow(events);
  ASSERT_TRUE(LoadCursorFile(60, Write(CurFile(32, 32, 2, 2))));
  w->SetCursor(NumberedCursor(60));
  EXPECT_EQ(headless::CurrentCursor(*w), NumberedCursor(60));
  EXPECT_EQ(CursorNumber(headless::CurrentCursor(*w)), 60);
  w->SetCursor(Cursor::Hand);
  // A stock cursor has no number and reads back as 0.
  EXPECT_EQ(CursorNumber(headless::CurrentCursor(*w)), 0);
}

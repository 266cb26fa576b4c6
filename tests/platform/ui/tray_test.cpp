// The headless tray icon: which .ico files load, and that clicks and menu
// choices reach their handlers only while the icon shows.
#include "trayicon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "text.h"

using namespace plat;

namespace {

// Makes tiny .ico files in memory and checks which of them a tray icon loads, then that clicks and
// menu choices arrive only while the icon can be seen. Ico fills in a header and one directory
// entry, leaving the image bytes zero, so a test can state sizes and offsets that do not fit the
// file. The fixture writes those bytes to temporary files, which LoadIconFile reads, and removes
// them after each test.
std::string Ico(int count, int w, int h, std::uint32_t size, std::uint32_t offset, std::size_t total) {
  std::string d(total, '\0');
  // Little-endian, as the format stores its numbers.
  auto put16 = [&](std::size_t o, unsigned v) {
    d[o] = char(v & 0xff);
    d[o + 1] = char(v >> 8);
  };
  put16(2, 1);
  put16(4, unsigned(count));
  // The header takes 6 bytes and one entry 16, so a shorter file gets no entry.
  if (total >= 22) {
    d[6] = char(w);
    d[7] = char(h);
    put16(14, size & 0xffff);
    put16(16, size >> 16);
    put16(18, offset & 0xffff);
    put16(20, offset >> 16);
  }
  return d;
}

class TrayTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    // The process id keeps parallel runs apart and the counter keeps the files of one test apart.
    const auto p = std::filesystem::temp_directory_path() / ("tray_test_" + std::to_string(::getpid()) + "_" + std::to_string(n_++) + ".ico");
    std::ofstream(p, std::ios::binary) << bytes;
    files_.push_back(p);
    return p.string();
  }
  void TearDown() override {
    for (auto& f : files_) std::filesystem::remove(f);
  }
  std::vector<std::filesystem::path> files_;
  int n_ = 0;
};

}  // namespace

TEST_F(TrayTest, IconFilesThatLoadAndThatDoNot) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    int w, h;
  };
  // The base case puts 40 image bytes at offset 22 of 62, ending exactly at the end of the file; a
  // size of 41 is one too many. Nine entries would need 6 + 9 * 16 = 150 bytes.
  const Case cases[] = {
      {"one 32x32 image", Ico(1, 32, 32, 40, 22, 62), true, 32, 32},
      {"size byte 0 is 256", Ico(1, 0, 0, 40, 22, 62), true, 256, 256},
      {"image past the end", Ico(1, 32, 32, 41, 22, 62), false, 0, 0},
      {"offset past the end", Ico(1, 32, 32, 1, 62, 62), false, 0, 0},
      {"no images", Ico(0, 32, 32, 40, 22, 62), false, 0, 0},
      {"more entries than bytes", Ico(9, 32, 32, 40, 22, 62), false, 0, 0},
      {"header only", Ico(1, 0, 0, 0, 0, 6), false, 0, 0},
      {"empty file", "", false, 0, 0},
      {"a PNG, not an icon", "\x89PNG\r\n\x1a\n0000000000000000", false, 0, 0},
  };
  for (const Case& c : cases) {
    // A new icon for each case, so a failed load cannot show the size of an earlier one.
    TrayIcon icon;
    EXPECT_EQ(icon.LoadIconFile(Write(c.bytes)), c.ok) << c.what;
    EXPECT_EQ(icon.HasIcon(), c.ok) << c.what;
    EXPECT_EQ(icon.IconWidth(), c.w) << c.what;
    EXPECT_EQ(icon.IconHeight(), c.h) << c.what;
  }
  TrayIcon icon;
  EXPECT_FALSE(icon.LoadIconFile("/nonexistent/tray.ico"));
}

TEST_F(TrayTest, ClicksAndMenuReachHandlersOnlyWhileShown) {
  TrayIcon icon;
  int clicks = 0;
  std::vector<int> chosen;
  icon.OnClick = [&] { ++clicks; };
  icon.SetMenu({{u"显示聊天大厅", [&] { chosen.push_back(0); }}, {u"退出", [&] { chosen.push_back(1); }}});
  icon.SetHint(u"abc(10001)");
  icon.SetVisible(true);
  EXPECT_FALSE(headless::TrayClick(icon)) << "no picture: nothing shows";
  ASSERT_TRUE(icon.LoadIconFile(Write(Ico(1, 16, 16, 40, 22, 62))));
  EXPECT_TRUE(headless::TrayClick(icon));
  EXPECT_TRUE(headless::TrayMenuChoose(icon, 1));
  // Two entries, so index 2 is the first one outside.
  EXPECT_FALSE(headless::TrayMenuChoose(icon, 2));
  icon.SetVisible(false);
  EXPECT_FALSE(headless::TrayClick(icon));
  EXPECT_FALSE(headless::TrayMenuChoose(icon, 0));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(icon.Hint(), u"abc(10001)");
  ASSERT_EQ(icon.Menu().size(), 2u);
  EXPECT_EQ(icon.Menu()[0].Caption, u"显示聊天大厅");
}

TEST_F(TrayTest, AMenuHandlerMayFreeTheIcon) {
  auto icon = std::make_unique<TrayIcon>();
  ASSERT_TRUE(icon->LoadIconFile(Write(Ico(1, 16, 16, 40, 22, 62))));
  bool ran = false;
  // The reset destroys the icon, and the menu it holds, while this handler runs. Setting ran
  // afterwards still reads the captures, so the caller has to keep the handler alive by itself.
  icon->SetMenu({{u"退出", [&] {
                    icon.reset();
                    ran = true;
                  }}});
  icon->SetVisible(true);
  // Compared as a difference, so icons from elsewhere do not matter.
  const std::size_t before = headless::TrayIcons().size();
  EXPECT_TRUE(headless::TrayMenuChoose(*icon, 0));
  EXPECT_TRUE(ran);
  EXPECT_EQ(headless::TrayIcons().size(), before - 1);
}

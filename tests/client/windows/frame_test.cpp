// The hidden frame's start-up and clean-up, and the data module's shared
// style and background register. The login is answered by injecting the
// hall answer into the modal login window.
#include "uFrame.h"

#include <sys/stat.h>
#include <unistd.h>

#include "gfx.h"
#include "trayicon.h"
#include "uLoginForm.h"
#include "uPicMng.h"
#include "uSkinMng.h"
#include "vg_bitmap.h"
#include "vg_menustyler.h"
#include "vg_objects.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_v4panel.h"
#include "windows_fixture.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango

using winfix::WindowsFixture;

namespace {

// A 176-byte accepted login answer for user id with nickname nick.
std::vector<Byte> Accepted(Cardinal id, const std::string& nick) {
  std::vector<Byte> a(176, 0);
  a[0] = 0x78, a[1] = 0x27;  // 10104
  for (int i = 0; i < 4; ++i) a[std::size_t(13 + i)] = Byte(id >> (8 * i));
  a[17] = Byte(nick.size());
  std::copy(nick.begin(), nick.end(), a.begin() + 18);
  return a;
}

class FrameTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    fixture::WriteFile(dir.path() / "Config" / "server.xml", winfix::ServerXml({{"一线", "127.0.0.72"}}));
    for (const char* f : {"a.jpg", "B.JPG", "c.Zip", "1.zip", "dbConfig.dat", "keep.png", "sub/x.jpg"})
      fixture::WriteFile(dir.path() / "temp" / f, "x");
  }
  // What the modal login window does when it shows: accepted (with this
  // nickname) or cancelled.
  void AnswerLogin(bool accept) {
    plat::GuiLoop().Post([accept] {
      auto* login = dynamic_cast<TfrmLoginForm*>(plat::Form::ActiveForm());
      ASSERT_NE(login, nullptr);
      if (!accept) {
        login->Skin().B_Close->OnClick(login->Skin().B_Close);
        return;
      }
      const auto a = Accepted(10001, "abc");
      TfrmLoginForm::OnHallPack(login, 0, 5202, a.data(), static_cast<Integer>(a.size()));
    });
  }
  std::vector<std::string> TempLeft() {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "temp"))
      r.push_back(std::filesystem::relative(e.path(), dir.path() / "temp").string());
    std::sort(r.begin(), r.end());
    return r;
  }
  int hallSteps = 0;
};

}  // namespace

TEST_F(FrameTest, ACancelledLoginQuitsWithoutTrayOrHallAndCleansTemp) {
  {
    TfrmFrame frame([this](TfrmFrame&) { ++hallSteps; });
    AnswerLogin(false);
    frame.FormCreate();
    EXPECT_FALSE(frame.LoggedIn());
    EXPECT_TRUE(plat::QuitRequested());
    EXPECT_FALSE(frame.TrayIcon()->Visible());
    EXPECT_EQ(hallSteps, 0);
    EXPECT_TRUE(Boxes().empty());
  }
  EXPECT_EQ(TempLeft(), (std::vector<std::string>{"dbConfig.dat", "keep.png", "sub", "sub/x.jpg"}));
}

TEST_F(FrameTest, ALoginInstallsTheTrayAndReachesTheHallStep) {
  TfrmFrame frame([this](TfrmFrame&) { ++hallSteps; });
  AnswerLogin(true);
  frame.FormCreate();
  ASSERT_TRUE(frame.LoggedIn());
  EXPECT_FALSE(plat::QuitRequested());
  EXPECT_EQ(hallSteps, 1);
  EXPECT_TRUE(Boxes().empty());
  TTrayIcon& tray = *frame.TrayIcon();
  EXPECT_TRUE(tray.Visible());
  EXPECT_TRUE(tray.Enabled);
  EXPECT_EQ(tray.CycleInterval, 500u);
  EXPECT_EQ(tray.Hint(), u"abc(10001)");
  // The right button opens the owner-drawn menu at the pointer.
  ASSERT_EQ(tray.GetPopupMenu(), &frame.pop_tray);
  EXPECT_TRUE(frame.pop_tray.OwnerDraw);
  ASSERT_TRUE(plat::headless::TrayRightClick(tray, 700, 560));
  const std::vector<plat::MenuItem*> items = frame.pop_tray.LevelItems(0);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->Caption, u"显示聊天大厅");
  EXPECT_EQ(items[1]->Caption, u"退出");
  int w = 0, h = 0;
  plat::TBitmap32 canvas;
  items[1]->Measure(canvas, w, h, true);
  EXPECT_EQ(h, TV5Menu::kItemHeight) << "measured by the menu styler";
  frame.pop_tray.Close();
  // "显示聊天大厅" asks for the hall; "退出" quits, after the menu has closed.
  EXPECT_TRUE(plat::headless::TrayMenuChoose(tray, 0));
  plat::GuiManualLoop().RunFor(1);
  EXPECT_FALSE(plat::QuitRequested());
  EXPECT_TRUE(plat::headless::TrayMenuChoose(tray, 1));
  EXPECT_FALSE(frame.pop_tray.IsOpen());
  plat::GuiManualLoop().RunFor(1);
  EXPECT_TRUE(plat::QuitRequested());
}

TEST_F(FrameTest, AMissingTrayIconIsReportedOnceAndTheHallStillFollows) {
  std::filesystem::remove(dir.path() / "skin" / "oem" / "tray.ico");
  TfrmFrame frame([this](TfrmFrame&) { ++hallSteps; });
  AnswerLogin(true);
  frame.FormCreate();
  EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"加载图标文件失败"});
  EXPECT_FALSE(frame.TrayIcon()->Visible());
  EXPECT_EQ(hallSteps, 1);
}

TEST_F(FrameTest, ThePictureCacheLivesFromBeforeTheLoginToTheEnd) {
  // A face of our own beside the ones the program folder brings, so that
  // what the cache shows can only have come from this folder.
  plat::Bitmap32 own;
  ASSERT_TRUE(own.Resize(7, 5));
  std::fill(own.Pixels.begin(), own.Pixels.end(), 0xff336699u);
  const std::vector<Byte> png = plat::EncodePng(own);
  ASSERT_TRUE(plat::WriteFileBytes((dir.path() / "face" / "4242_2.png").string(), png));
  plat::Bitmap32 shipped;
  std::vector<Byte> bytes;
  ASSERT_TRUE(plat::ReadFileBytes((dir.path() / "face" / "1001_2.png").string(), bytes));
  ASSERT_TRUE(plat::DecodePng(bytes, shipped));

  TPicMng* atLogin = nullptr;
  {
    TfrmFrame frame([this](TfrmFrame&) { ++hallSteps; });
    plat::GuiLoop().Post([&atLogin] { atLogin = PicMng; });  // runs while the login window shows
    AnswerLogin(true);
    frame.FormCreate();
    ASSERT_TRUE(frame.LoggedIn());
    ASSERT_NE(PicMng, nullptr);
    EXPECT_EQ(atLogin, PicMng) << "made before the login window";

    plat::TBitmap32* face = nullptr;
    ASSERT_TRUE(PicMng->GetFace(4242, face));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Width, 7);
    EXPECT_EQ(face->Height, 5);
    EXPECT_EQ(face->PixelS(3, 2), 0xff336699u);
    face = nullptr;
    ASSERT_TRUE(PicMng->GetFace(1001, face));
    EXPECT_EQ(face->Width, shipped.Width);
    EXPECT_EQ(face->Height, shipped.Height);
    EXPECT_FALSE(PicMng->GetFace(999999, face));
  }
  EXPECT_EQ(PicMng, nullptr);
}

TEST_F(FrameTest, BadFilesGiveClearErrors) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* error;  // empty: the start goes on
  };
  const Case cases[] = {
      {"no server.xml", [](auto& d) { std::filesystem::remove(d / "Config" / "server.xml"); }, "server.xml"},
      {"unreadable server.xml", [](auto& d) { fixture::WriteFile(d / "Config" / "server.xml", "<root><"); },
       "server.xml"},
      {"malformed layout", [](auto& d) { fixture::WriteFile(d / "skin" / "ui" / "LoginForm.ui", "object x: TvgText\n  Text = 'a\n"); },
       "skin/ui/LoginForm.ui: 第 "},
      {"no layout", [](auto& d) { std::filesystem::remove(d / "skin" / "ui" / "LoginForm.ui"); },
       "skin/ui/LoginForm.ui: 文件不存在"},
      {"a required object missing",
       [](auto& d) {
         std::string ui = fixture::ReadFile(d / "skin" / "ui" / "LoginForm.ui");
         ui.replace(ui.find("object B_Login"), 14, "object B_Other");
         fixture::WriteFile(d / "skin" / "ui" / "LoginForm.ui", ui);
       },
       "B_Login 未找到"},
      {"damaged set.xml", [](auto& d) { fixture::WriteFile(d / "Config" / "set.xml", "<root"); }, ""},
      {"damaged cfg.xml", [](auto& d) { fixture::WriteFile(d / "UserInfo" / "cfg.xml", "\x01\x02<"); }, ""},
      {"damaged ui.zip", [](auto& d) { fixture::WriteFile(d / "skin" / "ui" / "ui.zip", "PK\x03\x04junk"); }, ""},
  };
  const std::string good = fixture::ReadFile(dir.path() / "skin" / "ui" / "LoginForm.ui");
  const std::string servers = fixture::ReadFile(dir.path() / "Config" / "server.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::WriteFile(dir.path() / "skin" / "ui" / "LoginForm.ui", good);
    fixture::WriteFile(dir.path() / "Config" / "server.xml", servers);
    c.damage(dir.path());
    plat::ClearPathCache();
    std::string error;
    {
      TfrmFrame frame;
      if (!*c.error) AnswerLogin(false);
      try {
        frame.FormCreate();
      } catch (const EConfigError& e) {
        error = e.what();
      } catch (const ESkinError& e) {
        error = e.what();
      }
    }
    EXPECT_EQ(PicMng, nullptr) << "freed also after a failed start";
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    plat::ClearQuitRequest();
    plat::GuiManualLoop().RunFor(1);  // a login answer nobody took
  }
}

TEST(FrameStatic, TempCleaningRemovesLinksWithoutFollowingThem) {
  fixture::TempDir d;
  fixture::WriteFile(d.path() / "outside" / "target.jpg", "keep");
  fixture::WriteFile(d.path() / "temp" / "plain.JPG", "x");
  std::filesystem::create_directories(d.path() / "temp" / "dir.zip");
  std::filesystem::create_symlink(d.path() / "outside" / "target.jpg", d.path() / "temp" / "link.jpg");
  std::filesystem::create_symlink(d.path() / "outside", d.path() / "temp" / "folderlink.zip");
  EXPECT_EQ(TfrmFrame::CleanTempFolder((d.path() / "temp").string() + "/"), 3);
  EXPECT_TRUE(std::filesystem::exists(d.path() / "outside" / "target.jpg"));
  EXPECT_TRUE(std::filesystem::is_directory(d.path() / "temp" / "dir.zip"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(d.path() / "temp" / "link.jpg")));
  EXPECT_EQ(TfrmFrame::CleanTempFolder((d.path() / "missing").string()), 0);
}

// ===== Data module ==========================================================

namespace {

class DmTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    fixture::WriteFile(dir.path() / "Config" / "server.xml", winfix::ServerXml({{"一线", "127.0.0.73"}}));
  }
};

}  // namespace

TEST_F(DmTest, StyleBookOrNone) {
  Start({{"一线", "127.0.0.73"}});
  ASSERT_NE(dm->StyleBook()->Root(), nullptr);
  TvgScene scene(nullptr);
  dm->ApplyStyle(nullptr, &scene);
  EXPECT_EQ(scene.Style(), dm->StyleBook());
  dm->ApplyStyle(nullptr, nullptr);  // no scene: nothing
  Stop();
  std::filesystem::remove(dir.path() / "skin" / "Common" / "vg.sk1");
  plat::ClearPathCache();
  Start({{"一线", "127.0.0.73"}});
  EXPECT_EQ(dm->StyleBook()->Root(), nullptr);
}

TEST_F(DmTest, TheBackgroundRegister) {
  Start({{"一线", "127.0.0.73"}});
  EXPECT_EQ(dm->BgName(), Tdm::kDefaultBgName);
  auto a = std::make_unique<TvgRectangle>(nullptr);
  auto b = std::make_unique<TvgRectangle>(nullptr);
  dm->AddSkinBg(a.get());
  dm->AddSkinBg(a.get());
  dm->AddSkinBg(b.get());
  EXPECT_EQ(dm->BgList().size(), 2u);
  EXPECT_FALSE(Tdm::IsPictureBg(*a));
  dm->RemoveSkinBg(a.get());
  EXPECT_EQ(dm->BgList(), std::vector<TvgObject*>{b.get()});
  b.reset();  // freed with its skin, never unregistered
  EXPECT_TRUE(dm->BgList().empty());
  a.reset();
  // Picture backgrounds (the window background and the cut image) show the
  // chosen name from their registration on; a removed one keeps its own.
  auto win = std::make_unique<TvgWindowBackground>(nullptr);
  auto cut = std::make_unique<TvgCutImage4>(nullptr);
  auto gone = std::make_unique<TvgWindowBackground>(nullptr);
  for (TvgObject* o : std::initializer_list<TvgObject*>{win.get(), cut.get(), gone.get()}) {
    EXPECT_TRUE(Tdm::IsPictureBg(*o));
    dm->AddSkinBg(o);
  }
  EXPECT_EQ(win->v4ResName(), Tdm::kDefaultBgName);
  EXPECT_EQ(cut->v4ResName(), Tdm::kDefaultBgName);
  dm->RemoveSkinBg(gone.get());
  dm->SetSkinBg(u"skin\\Chat\\frame\\custom\\3_b.png");
  EXPECT_EQ(win->v4ResName(), u"skin\\Chat\\frame\\custom\\3_b.png");
  EXPECT_EQ(cut->v4ResName(), u"skin\\Chat\\frame\\custom\\3_b.png");
  EXPECT_EQ(gone->v4ResName(), Tdm::kDefaultBgName) << "a removed background is not touched";
  win.reset();
  cut.reset();
  EXPECT_TRUE(dm->BgList().empty());
  // The chosen background is kept for the next run, when its picture exists.
  fixture::WriteFile(dir.path() / "skin" / "Chat" / "frame" / "custom" / "2_b.png", "png");
  dm->SetSkinBg(u"skin\\Chat\\frame\\custom\\2_b.png");
  Stop();
  Start({{"一线", "127.0.0.73"}});
  EXPECT_EQ(dm->BgName(), u"skin\\Chat\\frame\\custom\\2_b.png");
  dm->SetSkinBg(u"skin\\Chat\\frame\\custom\\9_b.png");  // a picture that is not there
  Stop();
  Start({{"一线", "127.0.0.73"}});
  EXPECT_EQ(dm->BgName(), Tdm::kDefaultBgName);
}

TEST_F(DmTest, MajorColorOfTheTopLeftPart) {
  Start({{"一线", "127.0.0.73"}});
  dm->MajorColor = 123;
  dm->MajorColor32 = 456;
  TvgBitmap empty;
  dm->CalcMajorColor(empty);
  EXPECT_EQ(dm->MajorColor, 123);
  EXPECT_EQ(dm->MajorColor32, 456u);
  // The rectangle is clipped to the picture, whatever its size; the colour
  // of a plain picture does not depend on its size.
  TvgBitmap red(400, 400), wide(500, 450), small(10, 10);
  red.Clear(0xFFFF0000u);
  wide.Clear(0xFFFF0000u);
  small.Clear(0xFFFF0000u);
  dm->CalcMajorColor(red);
  const TColor c = dm->MajorColor;
  EXPECT_NE(c, 123);
  EXPECT_NE(dm->MajorColor32, 456u);
  dm->CalcMajorColor(wide);
  EXPECT_EQ(dm->MajorColor, c);
  dm->CalcMajorColor(small);  // smaller than the rectangle: clipped, same colour
  EXPECT_EQ(dm->MajorColor, c);
  // The rectangle sets the reference hue of the 32-bit colour: a picture
  // red in its top-left 400 x 400 pixels and blue elsewhere takes red as the
  // reference, so only the blue pixels stand out (tinted to lightness 0.9);
  // the plain colour averages the whole picture.
  TvgBitmap mostlyBlue(900, 900);
  mostlyBlue.Clear(0xFF0000FFu);
  std::uint32_t* px = mostlyBlue.StartLine();
  for (int y = 0; y < 400; ++y) std::fill(px + y * 900, px + y * 900 + 400, 0xFFFF0000u);
  dm->CalcMajorColor(mostlyBlue);
  EXPECT_EQ(dm->MajorColor32 & 0xFFFFFFu, 0xCCCCFFu);
  EXPECT_NE(dm->MajorColor, c);
}

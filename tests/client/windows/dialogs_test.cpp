// The client's small dialogs on the manual loop with headless windows: the
// input questions as TCommon asks them, the theme chooser and the window
// backgrounds it repaints, the quit dialog with the tray, the account page.
#include <algorithm>

#include "uFrame.h"
#include "uInputTextForm.h"
#include "uLoginForm.h"
#include "uQuitForm.h"
#include "uSkinDialogs.h"
#include "uSkinForm.h"
#include "uUserAccountForm.h"
#include "vg_memo.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "uQuillet_Intf.h"
#include "webview.h"
#include "webview_headless.h"
#include "windows_fixture.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango

using winfix::WindowsFixture;

namespace {

class DialogsTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();  // the dialogs' backgrounds and pictures
    // Scene pictures are named relative to the program folder.
    savedAppPath = v4Func.AppPath;
    v4Func.AppPath = plat::FromUtf8(dir.app());
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 740});
  }
  void TearDown() override {
    plat::SetDialogBackend(nullptr);
    v4Func.AppPath = savedAppPath;
    WindowsFixture::TearDown();
  }
  // Installs the client's backend over the headless one, as the frame does.
  void UseSkinDialogs() {
    skinDialogs = std::make_unique<TSkinDialogs>(plat::HeadlessDialogBackend());
    plat::SetDialogBackend(skinDialogs.get());
  }
  // Runs Act on the modal dialog once it shows.
  template <class TForm>
  void WhenShown(std::function<void(TForm&)> Act) {
    plat::GuiLoop().Post([Act] {
      auto* f = dynamic_cast<TForm*>(plat::Form::ActiveForm());
      ASSERT_NE(f, nullptr) << "no dialog of that class is active";
      Act(*f);
    });
  }
  static void Click(TvgVisualObject* o) { o->OnClick(o); }
  static std::uint32_t Pixel(plat::Form& f, int x, int y) { return f.GetWindow().Surface().Row(y)[x]; }

  std::unique_ptr<TSkinDialogs> skinDialogs;
  UnicodeString savedAppPath;
};

// ---- Input dialogs ---------------------------------------------------------------------------

TEST_F(DialogsTest, InputTextAnswers) {
  Start({{"一线", "127.0.0.81"}});
  UseSkinDialogs();
  struct Case {
    const char* what;
    const char* button;
    bool result;
    const char16_t* after;
  };
  const Case cases[] = {
      {"B_OK takes the typed text", "B_OK", true, u"新的文字"},
      {"B_Cancel keeps the caller's text", "B_Cancel", false, u"原来的"},
      {"B_Close keeps the caller's text", "B_Close", false, u"原来的"},
      {"Enter in the box is B_OK", "Enter", true, u"新的文字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnicodeString text = u"原来的";
    const std::string button = c.button;
    WhenShown<TfrmInputTextForm>([button](TfrmInputTextForm& f) {
      TInputTextFormSkinMng& s = f.Skin();
      EXPECT_EQ(s.L_Caption->Text(), u"标题");
      EXPECT_EQ(s.L_Hint->Text(), u"请输入");
      EXPECT_EQ(s.E_Input->Text(), u"原来的");
      EXPECT_TRUE(f.GetWindow().Visible());
      // Centred on the 1024 x 768 screen.
      EXPECT_EQ(f.Left(), (1024 - f.Width()) / 2);
      EXPECT_EQ(f.Top(), (768 - f.Height()) / 2);
      s.E_Input->SetText(u"新的文字");
      if (button == "Enter") {
        Word key = plat::kVkReturn;
        WideChar ch = u'\r';
        s.E_Input->KeyDown(key, ch, {});
        return;
      }
      Click(s.FindObj(button, true));
    });
    EXPECT_EQ(Common->InputText(u"标题", u"请输入", text), c.result);
    EXPECT_EQ(text, c.after);
  }
  EXPECT_TRUE(plat::HeadlessDialogBackend().Requests().empty()) << "the plain dialog was never asked";
}

// The client's backend answers nothing itself but the input questions:
// yes/no questions, message boxes, the font and colour dialogs reach the
// backend beneath it, whose answers come back (a question it kept would be
// answered No unseen).
TEST_F(DialogsTest, TheClientsBackendPassesEveryOtherDialogOn) {
  Start({{"一线", "127.0.0.81"}});
  UseSkinDialogs();
  auto& below = plat::HeadlessDialogBackend();
  below.Reset();
  below.QueueYes();
  below.QueueNo();
  plat::QuestionRequest q;
  q.Caption = u"提示";
  q.Text = u"你确定要购买该座驾？";
  EXPECT_TRUE(plat::Dialogs().AskYesNo(q));
  EXPECT_FALSE(plat::Dialogs().AskYesNo(q));
  ASSERT_EQ(below.Questions().size(), 2u);
  EXPECT_EQ(below.Questions()[0].Text, q.Text);
  plat::MessageBoxRequest m;
  m.Text = u"金额错误";
  plat::Dialogs().ShowMessage(m);
  ASSERT_EQ(below.Messages().size(), 1u);
  EXPECT_EQ(below.Messages()[0].Text, m.Text);
  plat::FontChoice font;
  font.Name = u"黑体";
  below.QueueFont(font);
  plat::FontChoice asked;
  EXPECT_TRUE(plat::Dialogs().ShowFont(asked));
  EXPECT_EQ(asked.Name, u"黑体");
  below.QueueColor(0x0000FFu);
  std::uint32_t colour = 0;
  EXPECT_TRUE(plat::Dialogs().ShowColor(colour));
  EXPECT_EQ(colour, 0x0000FFu);
  below.Reset();
}

TEST_F(DialogsTest, RoomLinkTwiceInsertsTwiceAtTheCaret) {
  Start({{"一线", "127.0.0.81"}});
  UseSkinDialogs();
  UnicodeString text = u"欢迎光临本房间";
  WhenShown<TfrmInputMemoForm>([](TfrmInputMemoForm& f) {
    TvgMemo* memo = f.MemoSkin().Memo;
    ASSERT_NE(memo, nullptr);
    memo->SetSelStart(4);
    Click(f.MemoSkin().B_RoomLink);
    Click(f.MemoSkin().B_RoomLink);
    Click(f.Skin().B_OK);
  });
  ASSERT_TRUE(Common->InputMemo(u"广播", u"内容", text));
  EXPECT_EQ(text, u"欢迎光临[RoomLink][RoomLink]本房间");
  // Closed by B_Close the memo answers false and the text stays.
  WhenShown<TfrmInputMemoForm>([](TfrmInputMemoForm& f) {
    Click(f.MemoSkin().B_RoomLink);
    Click(f.Skin().B_Close);
  });
  EXPECT_FALSE(Common->InputMemo(u"广播", u"内容", text));
  EXPECT_EQ(text, u"欢迎光临[RoomLink][RoomLink]本房间");
}

TEST_F(DialogsTest, AnUnusableSkinHandsTheQuestionToThePlainDialog) {
  Start({{"一线", "127.0.0.81"}});
  UseSkinDialogs();
  const auto ui = dir.path() / "skin" / "ui" / "InputTextForm.UI";
  std::string s = fixture::ReadFile(ui);
  s.replace(s.find("object B_OK"), 11, "object B_XX");
  fixture::WriteFile(ui, s);
  plat::HeadlessDialogBackend().QueueOk(u"plain");
  UnicodeString text = u"a";
  EXPECT_TRUE(Common->InputText(u"c", u"h", text));
  EXPECT_EQ(text, u"plain");
  ASSERT_EQ(plat::HeadlessDialogBackend().Requests().size(), 1u);
  EXPECT_EQ(log.Count("B_OK 未找到"), 1);
}

// ---- Theme chooser and backgrounds ------------------------------------------------------------

TEST_F(DialogsTest, AChosenThemeRepaintsEveryBackgroundAndIsKept) {
  Start({{"一线", "127.0.0.81"}});
  plat::Form hall;
  TfrmQuitForm quit(&hall);
  TfrmSkinForm chooser;
  quit.ShowDialog();
  chooser.ShowDialog();
  plat::GuiLoop().ProcessPending();
  // The title band of the default picture is blue.
  for (plat::Form* f : std::initializer_list<plat::Form*>{&quit, &chooser}) {
    const std::uint32_t p = Pixel(*f, 60, 4);
    EXPECT_GT(p & 0xFF, (p >> 16) & 0xFF) << std::hex << p;
  }
  ASSERT_EQ(chooser.Skin().Themes.size(), 4u);
  TvgVisualObject* green = chooser.Skin().Themes[1];
  ASSERT_EQ(green->TagString(), "skin\\Chat\\frame\\custom\\2_b.png");
  dm->MajorColor = 0;
  Click(green);
  plat::GuiLoop().ProcessPending();
  for (plat::Form* f : std::initializer_list<plat::Form*>{&quit, &chooser}) {
    const std::uint32_t p = Pixel(*f, 60, 4);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    EXPECT_GT(g, r) << std::hex << p;
    EXPECT_GT(g, b) << std::hex << p;
  }
  EXPECT_EQ(dm->BgName(), u"skin\\Chat\\frame\\custom\\2_b.png");
  // The dominant colour follows: the green picture's light face.
  EXPECT_NE(dm->MajorColor, 0);
  // The choice outlives the session.
  Stop();
  Start({{"一线", "127.0.0.81"}});
  EXPECT_EQ(dm->BgName(), u"skin\\Chat\\frame\\custom\\2_b.png");
}

TEST_F(DialogsTest, AChooserWithGapsInItsNumbersStillWorks) {
  // No p3 to p9 here: p0 to p2 and p12.
  const auto ui = dir.path() / "skin" / "ui" / "SkinForm.ui";
  std::string s = fixture::ReadFile(ui);
  s.replace(s.find("object p3:"), 10, "object p12:");
  fixture::WriteFile(ui, s);
  Start({{"一线", "127.0.0.81"}});
  TfrmSkinForm chooser;
  auto& themes = chooser.Skin().Themes;
  ASSERT_EQ(themes.size(), 4u);
  EXPECT_EQ(themes[3]->Name(), "p12");
  Click(themes[3]);
  EXPECT_EQ(dm->BgName(), u"skin\\Chat\\frame\\custom\\4_b.png");
  Click(themes[0]);
  EXPECT_EQ(dm->BgName(), u"skin\\Chat\\frame\\custom\\1_b.png");
  // The chooser's own background follows like every other.
  EXPECT_EQ(dynamic_cast<TvgPngPanel*>(chooser.Skin().bg)->v4ResName(), u"skin\\Chat\\frame\\custom\\1_b.png");
}

TEST_F(DialogsTest, DialogsLeaveTheBackgroundRegisterWhenFreed) {
  Start({{"一线", "127.0.0.81"}});
  const std::size_t before = dm->BgList().size();
  {
    TfrmQuitForm quit(nullptr);
    TfrmSkinForm chooser;
    TfrmInputTextForm input;
    TfrmInputMemoForm memo;
    EXPECT_EQ(dm->BgList().size(), before + 4);
  }
  EXPECT_EQ(dm->BgList().size(), before);
}

// ---- Account page ------------------------------------------------------------------------------

TEST_F(DialogsTest, TheAccountPageOpensTheLinesUrlForTheOwnUser) {
  Start({{"一线", "127.0.0.81"}});
  Common->CurLine.UserAccountUrl = u"http://127.0.0.81/account.aspx";
  Common->UserID = 10001;
  Common->UserPass = u"密码secret";
  const std::string digest = fixture::RunPy({"md5", "密码secret"}).substr(0, 32);
  secrets = {"secret", digest};
  TfrmUserAccountForm* page = TfrmUserAccountForm::ShowAccountPage();
  auto alive = page->Watch();
  auto* view = dynamic_cast<plat::HeadlessWebView*>(&page->Web().View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->PageUri(), "http://127.0.0.81/account.aspx?UserID=10001&UserPass=" + digest);
  EXPECT_TRUE(page->Visible());
  // The page lies where the skin's "web" object is.
  const TvgRect r = page->Skin().web->AbsoluteRect();
  EXPECT_EQ(page->Web().Left(), static_cast<int>(r.Left));
  EXPECT_EQ(page->Web().Width(), static_cast<int>(r.Right - r.Left));
  // Only web pages open in it.
  struct Nav {
    const char* uri;
    bool allowed;
  };
  for (const Nav& n : {Nav{"http://a/b", true}, Nav{"https://a/b", true}, Nav{"about:blank", true},
                       Nav{"file:///etc/passwd", false}, Nav{"javascript:alert(1)", false},
                       Nav{"about:config", false}, Nav{"ftp://a/", false}}) {
    EXPECT_EQ(page->Web().View().OnBeforeNavigate(n.uri), !n.allowed) << n.uri;
  }
  // B_Close closes and frees it.
  Click(page->Skin().B_Close);
  EXPECT_FALSE(page->Visible());
  plat::GuiLoop().ProcessPending();
  EXPECT_TRUE(alive.expired());
}

// ---- Quit dialog and the tray ------------------------------------------------------------------

// A 176-byte accepted login answer for user id 10001.
std::vector<Byte> Accepted() {
  std::vector<Byte> a(176, 0);
  a[0] = 0x78, a[1] = 0x27;  // 10104
  a[13] = 0x11, a[14] = 0x27;
  return a;
}

TEST_F(DialogsTest, TrayThenTheTrayMenuBringsTheHallBackAndQuitEnds) {
  fixture::WriteFile(dir.path() / "Config" / "server.xml", winfix::ServerXml({{"一线", "127.0.0.82"}}));
  plat::Form hall;
  TfrmFrame frame([&hall](TfrmFrame& f) {
    f.SetHallForm(&hall);
    hall.Show();
  });
  plat::GuiLoop().Post([] {
    auto* login = dynamic_cast<TfrmLoginForm*>(plat::Form::ActiveForm());
    ASSERT_NE(login, nullptr);
    const auto a = Accepted();
    TfrmLoginForm::OnHallPack(login, 0, 5202, a.data(), static_cast<Integer>(a.size()));
  });
  frame.FormCreate();
  ASSERT_TRUE(frame.LoggedIn());
  ASSERT_TRUE(hall.Visible());
  // The frame routes the session's questions to the skinned dialogs.
  EXPECT_NE(dynamic_cast<TSkinDialogs*>(&plat::Dialogs()), nullptr);

  TfrmQuitForm quit(&hall);
  quit.ShowDialog();
  EXPECT_TRUE(quit.Visible());
  Click(quit.Skin().B_Tray);
  EXPECT_FALSE(hall.Visible());
  EXPECT_FALSE(hall.GetWindow().Minimized());
  EXPECT_FALSE(quit.Visible());
  EXPECT_FALSE(plat::QuitRequested()) << "the client goes on in the tray";
  TTrayIcon& tray = *frame.TrayIcon();
  ASSERT_TRUE(tray.Visible());
  ASSERT_NE(tray.GetPopupMenu(), nullptr);
  ASSERT_NE(tray.GetPopupMenu()->Items().Items(0), nullptr);
  ASSERT_EQ(tray.GetPopupMenu()->Items().Items(0)->Caption, u"显示聊天大厅");
  EXPECT_TRUE(plat::headless::TrayMenuChoose(tray, 0));
  plat::GuiLoop().ProcessPending();  // the chosen item's click comes from the loop
  EXPECT_TRUE(hall.Visible());
  // Shown again, B_Close only closes it; B_Quit ends the program.
  quit.ShowDialog();
  Click(quit.Skin().B_Close);
  EXPECT_FALSE(quit.Visible());
  EXPECT_TRUE(hall.Visible());
  EXPECT_FALSE(plat::QuitRequested());
  quit.ShowDialog();
  Click(quit.Skin().B_Quit);
  EXPECT_FALSE(quit.Visible());
  EXPECT_TRUE(plat::QuitRequested());
}

TEST_F(DialogsTest, WithoutATrayAreaTheHallIsMinimisedNotHidden) {
  struct Case {
    const char* what;
    bool trayArea, trayIcon;
  };
  for (const Case& c : {Case{"no notification area", false, true}, Case{"no tray icon", true, false}}) {
    SCOPED_TRACE(c.what);
    plat::headless::SetTrayArea(c.trayArea);
    Start({{"一线", "127.0.0.81"}});
    TTrayIcon tray;
    if (c.trayIcon) {
      ASSERT_TRUE(tray.LoadIconFile(dir.app() + "skin/oem/tray.ico"));
      tray.SetVisible(true);
    }
    Common->TrayIcon = &tray;
    plat::Form hall;
    hall.Show();
    TfrmQuitForm quit(&hall);
    quit.ShowDialog();
    Click(quit.Skin().B_Tray);
    EXPECT_TRUE(hall.Visible());
    EXPECT_TRUE(hall.GetWindow().Minimized());
    EXPECT_FALSE(quit.Visible());
    EXPECT_FALSE(plat::QuitRequested());
    hall.Show();  // what the task bar entry does
    EXPECT_FALSE(hall.GetWindow().Minimized());
    Common->TrayIcon = nullptr;
    Stop();
  }
  plat::headless::SetTrayArea(true);
}

TEST_F(DialogsTest, TheQuitDialogOutlivingTheHallDoesNoHarm) {
  Start({{"一线", "127.0.0.81"}});
  auto hall = std::make_unique<plat::Form>();
  TfrmQuitForm quit(hall.get());
  hall.reset();
  quit.ShowDialog();
  Click(quit.Skin().B_Tray);
  EXPECT_FALSE(quit.Visible());
}

}  // namespace

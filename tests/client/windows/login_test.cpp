// The login window against the scripted hall server (tests/peers/
// hall_server.py) on the manual loop: line probes and the line choice,
// login answers, saved accounts, and what the window must not do.
#include "uLoginForm.h"

#include <sys/stat.h>

#include "../core/netpeer.h"
#include "stdctls.h"
#include "uPortConst.h"
#include "vg_buttons.h"
#include "windows_fixture.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango

using winfix::WindowsFixture;

namespace {

constexpr int kLoginOffsetUser = 13;

class LoginTest : public WindowsFixture {
 protected:
  void TearDown() override {
    form.reset();
    WindowsFixture::TearDown();
  }
  void Make() { form = std::make_unique<TfrmLoginForm>(nullptr); }
  TLoginFormSkinMng& S() { return form->Skin(); }
  bool LoginEnabled() { return S().B_Login->Enabled(); }
  // The native boxes behind the binder's seam, as the user reaches them.
  plat::NativeComboBox& NativeNo() { return dynamic_cast<plat::NativeComboBox&>(*S().C_No->Native()); }
  plat::NativeComboBox& NativeLine() { return dynamic_cast<plat::NativeComboBox&>(*S().C_Line->Native()); }
  plat::NativeEdit& NativePass() { return dynamic_cast<plat::NativeEdit&>(*S().E_UserPass->Native()); }
  // The user empties the id box and types an id.
  void TypeId(const UnicodeString& id) {
    NativeNo().SetText(u"");
    plat::headless::TypeText(NativeNo(), id);
  }
  static bool Pump(const std::function<bool()>& done, int ms = 5000) { return manualpump::PumpUntil(done, ms); }
  // Runs to the probes and waits for a line to be chosen.
  bool ChooseLine() {
    plat::GuiManualLoop().RunFor(300);
    return Pump([&] { return form->LineChosen(); });
  }
  void Login(const std::string& id, const std::string& pass, bool keep) {
    S().C_No->SetText(plat::FromUtf8(id));
    S().E_UserPass->SetText(plat::FromUtf8(pass));
    S().C_SavePass->SetIsChecked(keep);
    form->DoLogin();
  }
  std::unique_ptr<TfrmLoginForm> form;
};

}  // namespace

TEST_F(LoginTest, ProbesAfter300msAndTheFirstAnsweringLineIsChosen) {
  Start({{"一线", "127.0.0.61"}, {"二线", "127.0.0.62"}, {"三线", "127.0.0.63"}});
  // Only the second and third lines answer; the third late.
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.62", "--line", "127.0.0.63:600"});
  Make();
  ASSERT_EQ(S().C_Line->Count(), 3);
  EXPECT_EQ(S().C_Line->ItemIndex(), 0);
  EXPECT_FALSE(LoginEnabled());
  EXPECT_FALSE(S().B_Guest->Enabled());
  plat::GuiManualLoop().RunFor(299);
  manualpump::PumpFor(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(hall.Received(49001).size(), 0u) << "no probe before 300 ms";
  plat::GuiManualLoop().RunFor(1);
  ASSERT_TRUE(hall.WaitReceived(49001, 2, 5000, manualpump::Tick));
  ASSERT_TRUE(Pump([&] { return form->LineChosen(); }));
  EXPECT_EQ(S().C_Line->ItemIndex(), 1);
  EXPECT_TRUE(LoginEnabled());
  EXPECT_TRUE(S().B_Guest->Enabled());
  EXPECT_EQ(Common->CurLine.Name, u"二线");
  EXPECT_EQ(Common->LineCode, 62);  // the peer's line code is its address's last byte
  EXPECT_EQ(Common->AvServerIP, Common->ConfigMng->Lines[1].IP);
  // The late third answer stores its code and changes nothing else.
  ASSERT_TRUE(Pump([&] { return Common->ConfigMng->Lines[2].PingValue == 63; }));
  EXPECT_EQ(S().C_Line->ItemIndex(), 1);
  EXPECT_EQ(Common->CurLine.Name, u"二线");
  EXPECT_EQ(Common->ConfigMng->Lines[0].PingValue, 0u);
  // The user picks another line in the drop-down: the login goes through
  // it, with its own code (0 for the line that never answered).
  EXPECT_EQ(NativeLine().GetStyle(), plat::NativeComboBox::Style::DropDownList);
  ASSERT_EQ(NativeLine().Count(), 3);
  EXPECT_EQ(NativeLine().ItemText(2), u"三线");
  for (auto [pick, name, code] : {std::tuple{2, u"三线", 63}, {0, u"一线", 0}}) {
    plat::headless::PickItem(NativeLine(), pick);
    EXPECT_EQ(S().C_Line->ItemIndex(), pick);
    TypeId(u"10001");
    form->DoLogin();
    EXPECT_EQ(Common->CurLine.Name, name);
    EXPECT_EQ(Common->LineCode, code);
    EXPECT_EQ(Common->AvServerIP, Common->ConfigMng->Lines[static_cast<std::size_t>(pick)].IP);
  }
}

TEST_F(LoginTest, ProbeAnswersOfAnotherSizeOrFromElsewhereChangeNothing) {
  Start({{"一线", "127.0.0.64"}});
  // The peer's first line is the configured one, the second a stranger; both
  // stay silent to the probes (the test sends its own answers).
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.64:60000", "--line", "127.0.0.66:60000"});
  Make();
  const std::string to = "127.0.0.1:" + std::to_string(form->HallNet().LocalPort());
  auto ping = [](int size) {
    std::string hex = "6abf0000";  // 49002
    for (int i = 4; i < size; ++i) hex += i == 16 ? "07" : "00";
    return hex;
  };
  for (auto [line, size] : {std::pair{"127.0.0.64", 19}, {"127.0.0.64", 21}, {"127.0.0.66", 20}}) {
    hall.Control(std::string("{\"push\": \"raw\", \"line\": \"") + line + "\", \"to\": \"" + to + "\", \"hex\": \"" +
                 ping(size) + "\"}");
    manualpump::PumpFor(150);
    EXPECT_FALSE(form->LineChosen()) << line << " " << size;
    EXPECT_FALSE(LoginEnabled());
    EXPECT_EQ(Common->ConfigMng->Lines[0].PingValue, 0u);
  }
  hall.Control("{\"push\": \"raw\", \"line\": \"127.0.0.64\", \"to\": \"" + to + "\", \"hex\": \"" + ping(20) + "\"}");
  ASSERT_TRUE(Pump([&] { return form->LineChosen(); }));
  EXPECT_EQ(Common->ConfigMng->Lines[0].PingValue, 7u);
}

TEST_F(LoginTest, LoginAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> peerArgs;
    const char* id;
    bool ok;
    const char16_t* box;  // nullptr: none
    bool quits;
  };
  const std::u16string generic = LoginErrorText(15);
  const Case cases[] = {
      {"accepted", {}, "10001", true, nullptr, false},
      {"guest", {"--guest-password", std::string(40, 'g')}, "", true, nullptr, false},
      {"code 1", {"--refuse", "1"}, "10001", false, u"登陆失败,帐号或密码错误", false},
      {"code 12", {"--refuse", "12"}, "10001", false, u"登陆失败，你已被封号", true},
      {"code 15", {"--refuse", "15"}, "10001", false, generic.c_str(), false},
      {"175 bytes", {"--answer-size", "175"}, "10001", false, u"版本不匹配，请升级您的客户端程序", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start({{"一线", "127.0.0.67"}});
    std::vector<std::string> args = {"--line", "127.0.0.67", "--user", "10001", "--password", "secret",
                                     "--nick", "abc", "--session-key", "4242"};
    args.insert(args.end(), c.peerArgs.begin(), c.peerArgs.end());
    TNetPeer hall("hall_server.py", args);
    Make();
    ASSERT_TRUE(ChooseLine());
    plat::HeadlessDialogBackend().Reset();
    if (*c.id) {
      Login(c.id, "secret", false);
    } else {
      form->GuestLogin();
    }
    ASSERT_TRUE(Pump([&] { return form->ModalResult() == plat::mrOk || !Boxes().empty(); }));
    EXPECT_EQ(form->ModalResult() == plat::mrOk, c.ok);
    if (c.box) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], c.box);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    EXPECT_EQ(plat::QuitRequested(), c.quits);
    if (c.ok) {
      const bool guest = !*c.id;
      const Cardinal id = guest ? 90001 : 10001;
      EXPECT_EQ(Common->UserID, id);
      EXPECT_EQ(Common->IsGuest, guest);
      // The guest password field holds at most 34 bytes, whatever its length byte says.
      EXPECT_EQ(Common->UserPass, guest ? std::u16string(34, u'g') : u"secret");
      EXPECT_EQ(Common->SessionKey, 4242u);
      EXPECT_EQ(Common->MyUser[0] | Common->MyUser[1] << 8, static_cast<int>(id & 0xFFFF));
      EXPECT_TRUE(Common->DisableAni);
      EXPECT_TRUE(Common->DisableSound);
      EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "UserInfo" / std::to_string(id) / "snapshot"));
      EXPECT_EQ(Common->UserPath, dir.app() + "UserInfo/" + std::to_string(id) + "/");
    }
    form.reset();
    Stop();
    plat::ClearQuitRequest();
  }
  (void)kLoginOffsetUser;
  secrets = {"secret", fixture::RunPy({"md5", "secret"}).substr(0, 32)};
}

TEST_F(LoginTest, AccountsAreSavedAsAskedAndTheFileReadsBack) {
  Start({{"一线", "127.0.0.68"}});
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.68", "--refuse", "1"});
  Make();
  ASSERT_TRUE(ChooseLine());
  Login("10001", "secret", false);  // saved without its password
  Login("10002", "pw2", true);      // saved with it
  Login("abc", "x", true);          // not a number: user 0, never saved
  ASSERT_TRUE(hall.WaitReceived(10103, 3, 5000, manualpump::Tick));
  EXPECT_EQ(hall.Find({"\"user\": 0,"}).size(), 1u);
  TSavedUser u;
  ASSERT_TRUE(Common->ConfigMng->GetUser(10001, u));
  EXPECT_FALSE(u.IsSavePassWord);
  EXPECT_EQ(u.Password(), "");
  EXPECT_FALSE(Common->ConfigMng->GetUser(0, u));
  EXPECT_EQ(Common->ConfigMng->LastLoginUserID, 10002);
  form.reset();
  Stop();  // writes UserInfo\cfg.xml
  const auto cfg = dir.path() / "UserInfo" / "cfg.xml";
  struct stat st {};
  ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string dump = fixture::RunPy({"dump", cfg.string()});
  std::string u1, u2;
  for (std::size_t at = 0, nl; (nl = dump.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string l = dump.substr(at, nl - at);
    if (l.find("\"10001\"") != std::string::npos) u1 = l;
    if (l.find("\"10002\"") != std::string::npos) u2 = l;
  }
  EXPECT_EQ(u1.find("UserPass"), std::string::npos) << u1;
  EXPECT_NE(u2.find("\"UserPass\": \"" + fixture::RunPy({"b64", "pw2"}).substr(0, 4)), std::string::npos) << u2;
  EXPECT_EQ(dump.find("\"UserID\": \"0\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"LastLoginUserID\": \"10002\""), std::string::npos) << dump;
  secrets = {"secret", "pw2"};
}

TEST_F(LoginTest, AFolderThatCannotTakeTheSettingsIsToldOnceAtTheLoginAndEachFailureLogged) {
  Start({{"一线", "127.0.0.69"}});
  // UserInfo is a file: neither cfg.xml nor the user's folder can be made
  // there (a folder without write permission, for a user other than root).
  std::filesystem::remove_all(dir.path() / "UserInfo");
  fixture::WriteFile(dir.path() / "UserInfo", "not a folder");
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.69", "--user", "10001", "--password", "secret"});
  Make();
  ASSERT_TRUE(ChooseLine());
  plat::HeadlessDialogBackend().Reset();
  Login("10001", "secret", true);
  ASSERT_TRUE(Pump([&] { return form->ModalResult() == plat::mrOk; }));
  ASSERT_EQ(Boxes().size(), 1u) << "told at the login, while the user is there";
  const UnicodeString box = Boxes()[0];
  EXPECT_NE(box.find(u"设置无法保存"), UnicodeString::npos) << plat::ToUtf8(box);
  EXPECT_NE(box.find(plat::FromUtf8((dir.path() / "UserInfo").string())), UnicodeString::npos) << plat::ToUtf8(box);
  // Later failures are logged, not shown again.
  EXPECT_FALSE(Common->ConfigMng->SaveFiles());
  EXPECT_FALSE(Common->SaveUserSet());
  EXPECT_EQ(Boxes().size(), 1u);
  form.reset();
  Stop();
  EXPECT_EQ(Boxes().size(), 1u) << "the saves of the end only log";
  int logged = 0;
  for (const auto& l : log.Lines()) logged += l.find("Common: settings not saved in ") != std::string::npos;
  EXPECT_GE(logged, 4) << "the login's, the two by hand and the end's";
  secrets = {"secret"};
}

TEST_F(LoginTest, WithoutServerLinesNothingIsSent) {
  Start({});
  Make();
  EXPECT_EQ(S().C_Line->Count(), 0);
  plat::GuiManualLoop().RunFor(400);
  TypeId(u"10001");
  plat::headless::Key(form->GetWindow(), plat::kVkReturn);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Common->UserID, 0u);
  EXPECT_FALSE(LoginEnabled());
  TSavedUser u;
  EXPECT_FALSE(Common->ConfigMng->GetUser(10001, u));
}

TEST_F(LoginTest, SavedPasswordDisplayAndForgettingAnAccount) {
  Start({{"一线", "127.0.0.69"}});
  Common->ConfigMng->SaveUser(10001, "pw1", true);
  Common->ConfigMng->SaveUser(10002, "", false);
  Common->ConfigMng->LastLoginUserID = 10002;
  Make();
  ASSERT_EQ(S().C_No->Count(), 2);
  EXPECT_EQ(S().C_No->Text(), u"10002");
  EXPECT_EQ(S().E_UserPass->Text(), u"");
  EXPECT_FALSE(S().C_SavePass->IsChecked());
  struct Step {
    const char16_t* id;
    const char16_t* pass;  // what the box shows after
    bool checked;
  };
  const Step steps[] = {
      {u"10001", u"pw1", true},
      {u"10002", u"pw1", false},  // no remembered password: the box stays
      {u"99999", u"", false},     // no such account: emptied
      {u"10001", u"pw1", true},
  };
  for (const Step& s : steps) {
    TypeId(s.id);
    EXPECT_EQ(S().E_UserPass->Text(), s.pass) << plat::ToUtf8(s.id);
    EXPECT_EQ(S().C_SavePass->IsChecked(), s.checked) << plat::ToUtf8(s.id);
  }
  // Picking a saved id in the drop-down shows its password the same way.
  plat::headless::PickItem(NativeNo(), 1);  // 10002: the box stays
  EXPECT_EQ(S().E_UserPass->Text(), u"pw1");
  EXPECT_FALSE(S().C_SavePass->IsChecked());
  plat::headless::PickItem(NativeNo(), 0);  // 10001
  EXPECT_EQ(S().E_UserPass->Text(), u"pw1");
  EXPECT_TRUE(S().C_SavePass->IsChecked());
  // The id box is an editable drop-down and the password box a native edit
  // that hides what it holds.
  EXPECT_EQ(NativeNo().GetStyle(), plat::NativeComboBox::Style::DropDown);
  EXPECT_TRUE(NativePass().PasswordMode());
  EXPECT_EQ(NativePass().Text(), u"pw1");
  S().L_Clear->OnClick(S().L_Clear);
  TSavedUser u;
  EXPECT_FALSE(Common->ConfigMng->GetUser(10001, u));
  EXPECT_EQ(S().C_No->Count(), 1);
  EXPECT_EQ(S().C_No->Item(0), u"10002");
  EXPECT_EQ(S().C_No->Text(), u"");
  EXPECT_EQ(S().E_UserPass->Text(), u"");
  EXPECT_FALSE(S().C_SavePass->IsChecked());
  secrets = {"pw1"};
}

TEST_F(LoginTest, FindPasswordOpensTheLinePage) {
  Start({{"一线", "127.0.0.70"}});
  Make();
  S().L_FindPass->OnClick(S().L_FindPass);
  const auto opened = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].target, "http://127.0.0.70/findpass");
}

TEST_F(LoginTest, KeysMoveBetweenTheBoxesEnterLogsInAndEscapeGivesUp) {
  Start({{"一线", "127.0.0.71"}});
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.71", "--refuse", "1"});
  Make();
  ASSERT_TRUE(ChooseLine());
  // The keys reach the box that has the keyboard, as on the screen.
  plat::Window& w = form->GetWindow();
  EXPECT_TRUE(S().C_No->Focused()) << "typing starts in the id box";
  plat::headless::TypeText(NativeNo(), u"10001");
  plat::headless::Key(w, plat::kVkDown);
  EXPECT_TRUE(S().E_UserPass->Focused());
  EXPECT_EQ(NativeNo().Text(), u"10001") << "Down moves on, it does not pick an entry";
  plat::headless::Key(w, plat::kVkUp);
  EXPECT_TRUE(S().C_No->Focused());
  plat::headless::Key(w, plat::kVkDown);
  plat::headless::TypeText(NativePass(), u"secret");
  plat::headless::Key(w, plat::kVkReturn);
  ASSERT_TRUE(hall.WaitReceived(10103, 1, 5000, manualpump::Tick));
  EXPECT_EQ(hall.Find({fixture::RunPy({"md5", "secret"}).substr(0, 32)}).size(), 1u);
  // Escape in either box gives the login up, as the close button does.
  for (const bool inPassword : {false, true}) {
    SCOPED_TRACE(inPassword);
    form->SetModalResult(plat::mrNone);
    if (inPassword) S().E_UserPass->SetFocus();
    else S().C_No->SetFocus();
    plat::headless::Key(w, plat::kVkEscape);
    EXPECT_EQ(form->ModalResult(), plat::mrCancel);
  }
  secrets = {"secret"};
}

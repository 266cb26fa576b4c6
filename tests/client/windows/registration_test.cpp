// The registration window against the scripted hall server (tests/peers/
// hall_server.py, 127.0.0.8x): the field rules and marks, the checks of
// Submit and their order, the request the peer checks field by field, and
// the login window showing the new id.
#include "uRegistrationForm.h"

#include "../core/netpeer.h"
#include "uLoginForm.h"
#include "uQuillet_Intf.h"
#include "vg_buttons.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "windows_fixture.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango

using winfix::WindowsFixture;

namespace {

// Drives the registration window through its skin and reads the outcome as marks, message boxes,
// the modal result, the 20101 request logged by the peer, and the login window's fields. A test
// starts the peer first, then MakeLogin connects a login window to it, and MakeReg builds the
// registration window on that login's hall client. Submit therefore sends over the login's
// connection, and the answer turns up at the login window. Replies need a turning loop, so the
// tests pump it while they wait. The last two tests open the window through the login's own L_Reg
// handler instead.
class RegistrationTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();
    savedAppPath = v4Func.AppPath;
    v4Func.AppPath = plat::FromUtf8(dir.app());
  }
  void TearDown() override {
    // The registration window was built with the login window and its hall client, so it has to be
    // destroyed before them.
    reg.reset();
    login.reset();
    v4Func.AppPath = savedAppPath;
    WindowsFixture::TearDown();
  }
  // The login window on a line the peer serves, with a line chosen.
  void MakeLogin(const std::string& ip) {
    Start({{"一线", ip}});
    login = std::make_unique<TfrmLoginForm>(nullptr);
    plat::GuiManualLoop().RunFor(300);
    // A failed ASSERT_TRUE leaves only MakeLogin; the calling test carries on.
    ASSERT_TRUE(manualpump::PumpUntil([&] { return login->LineChosen(); }));
    // Drops boxes recorded while the login window started, so that Boxes() later holds just those
    // of the registration.
    plat::HeadlessDialogBackend().Reset();
  }
  void MakeReg() { reg = std::make_unique<TfrmRegistrationForm>(login.get(), login->HallNet()); }
  TRegistrationFormSkinMng& S() { return reg->Skin(); }
  // Fills the fields as a user would; sex -1 leaves it unchosen.
  void Fill(const std::u16string& nick, const std::u16string& pass, const std::u16string& pass2, int sex,
            const std::u16string& email = u"") {
    // Setting a text updates its mark at once. The password goes in before its repeat, so the
    // repeat is compared with the final password.
    S().E_NickName->SetText(nick);
    S().E_UserPass->SetText(pass);
    S().E_UserPass2->SetText(pass2);
    S().E_Email->SetText(email);
    S().C_Sex->SetItemIndex(sex);
  }

  std::unique_ptr<TfrmLoginForm> login;
  std::unique_ptr<TfrmRegistrationForm> reg;
  UnicodeString savedAppPath;
};

}  // namespace

TEST_F(RegistrationTest, FieldsMarksAndStrength) {
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.83"});
  MakeLogin("127.0.0.83");
  MakeReg();
  // Marks start neither valid nor invalid; the strength is hidden.
  for (TvgMultipleImage4* m : {S().il_NickName, S().il_UserPass, S().il_UserPass2}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->v4Index(), 0);
  }
  ASSERT_NE(S().img_UserPass, nullptr);
  EXPECT_FALSE(S().img_UserPass->Visible());
  EXPECT_TRUE(S().E_UserPass->Password());
  EXPECT_TRUE(S().E_UserPass2->Password());
  EXPECT_FALSE(S().E_NickName->Password());
  EXPECT_EQ(S().C_Sex->Count(), 2);
  EXPECT_EQ(S().C_Sex->Item(0), u"女");
  // Index and object value coincide, so sex 1 in Fill picks 男 and arrives at the peer as 1.
  EXPECT_EQ(S().C_Sex->Object(0), 0);
  EXPECT_EQ(S().C_Sex->Item(1), u"男");
  EXPECT_EQ(S().C_Sex->Object(1), 1);
  EXPECT_EQ(S().C_Sex->ItemIndex(), -1);
  // The sex button shows what it is before its first click, then each
  // choice in turn.
  auto* sexButton = dynamic_cast<TvgCustomButton*>(S().FindObj("C_Sex", true));
  // The name C_Sex leads to a button here, while the skin's C_Sex member holds the items. The two
  // stay in step both ways: a click moves ItemIndex, and SetItemIndex changes the caption.
  ASSERT_NE(sexButton, nullptr);
  EXPECT_EQ(sexButton->Text(), u"请选择");
  sexButton->Click();
  EXPECT_EQ(sexButton->Text(), u"女");
  EXPECT_EQ(S().C_Sex->ItemIndex(), 0);
  sexButton->Click();
  EXPECT_EQ(sexButton->Text(), u"男");
  S().C_Sex->SetItemIndex(-1);
  EXPECT_EQ(sexButton->Text(), u"请选择");
  // Passwords are masked with the login window's ●.
  S().E_UserPass->SetText(u"abc");
  EXPECT_EQ(S().E_UserPass->DisplayText(), u"●●●");
  S().E_UserPass2->SetText(u"ab");
  EXPECT_EQ(S().E_UserPass2->DisplayText(), u"●●");
  S().E_UserPass->SetText(u"");
  S().E_UserPass2->SetText(u"");

  struct Nick {
    std::u16string text;
    int mark;
  };
  // Mark 1 means valid and 2 invalid. Four characters are the least allowed. Emptying a field that
  // held text gives 2, not the 0 of a field nobody touched.
  for (const Nick& n : {Nick{u"abc", 2}, Nick{u"abcd", 1}, Nick{u"新用户名字", 1}, Nick{u"", 2}}) {
    S().E_NickName->SetText(n.text);
    EXPECT_EQ(S().il_NickName->v4Index(), n.mark) << plat::ToUtf8(n.text);
  }
  // Typed, the box takes ten characters and no eleventh.
  S().E_NickName->SetText(u"");
  S().E_NickName->SetSelText(u"abcdefghijk");
  EXPECT_EQ(S().E_NickName->Text(), u"abcdefghij");

  struct Pass {
    int length, mark, strength;
  };
  // Strength follows length alone here, as every password is a run of x: 0 up to 9 characters, 1
  // from 10 to 14, 2 from 15. The lengths sit on both sides of each border; 5 is invalid but still
  // shows strength 0.
  for (const Pass& p : {Pass{5, 2, 0}, Pass{6, 1, 0}, Pass{9, 1, 0}, Pass{10, 1, 1}, Pass{14, 1, 1},
                        Pass{15, 1, 2}, Pass{32, 1, 2}}) {
    S().E_UserPass->SetText(std::u16string(static_cast<std::size_t>(p.length), u'x'));
    EXPECT_EQ(S().il_UserPass->v4Index(), p.mark) << p.length;
    EXPECT_EQ(S().img_UserPass->v4Index(), p.strength) << p.length;
    EXPECT_TRUE(S().img_UserPass->Visible());
  }
  S().E_UserPass->SetText(u"abcdef");
  S().E_UserPass2->SetText(u"abcdeg");
  EXPECT_EQ(S().il_UserPass2->v4Index(), 2);
  S().E_UserPass2->SetText(u"abcdef");
  EXPECT_EQ(S().il_UserPass2->v4Index(), 1);
}

TEST_F(RegistrationTest, SubmitChecksInOrderAndSendsNothingWhileOneFails) {
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.84"});
  MakeLogin("127.0.0.84");
  // Counted in characters, 17 would pass both the minimum and a limit of 32; it fails only because
  // the limit counts code-page bytes.
  const std::u16string longPass(17, u'密');  // 34 code-page bytes
  struct Case {
    const char* what;
    std::u16string nick, pass, pass2;
    int sex;
    std::u16string email;
    const char16_t* box;
  };
  // The first four rows break one field each. The fifth breaks the nickname, the password, the
  // repeat and the sex together and must still report the nickname alone.
  const Case cases[] = {
      {"nickname of 3", u"abc", u"123456", u"123456", 1, u"", u"昵称格式不正确"},
      {"password of 5", u"abcd", u"12345", u"12345", 1, u"", u"密码格式不正确"},
      {"mismatch", u"abcd", u"123456", u"123457", 1, u"", u"密码不一致"},
      {"no sex", u"abcd", u"123456", u"123456", -1, u"", u"请选择性别"},
      {"all wrong: the nickname first", u"ab", u"1", u"2", -1, u"", u"昵称格式不正确"},
      {"password over 32 bytes", u"abcd", longPass, longPass, 0, u"", u"密码太长，最多32个字节"},
      {"e-mail over 50 bytes", u"abcd", u"123456", u"123456", 0, std::u16string(51, u'a'),
       u"邮箱地址太长，最多50个字节"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, so marks and the modal result of the previous one cannot leak
    // in.
    MakeReg();
    plat::HeadlessDialogBackend().Reset();
    Fill(c.nick, c.pass, c.pass2, c.sex, c.email);
    reg->Submit();
    // Comparing the whole list also proves that checking stops at the first failure: a second box
    // would make it longer.
    EXPECT_EQ(Boxes(), std::vector<UnicodeString>{c.box});
    EXPECT_EQ(reg->ModalResult(), plat::mrNone);
    reg.reset();
  }
  // A field the user never typed into keeps the skin's mark: not valid.
  MakeReg();
  plat::HeadlessDialogBackend().Reset();
  reg->Submit();
  EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"昵称格式不正确"});
  // A request sent by mistake would need loop time to reach the peer, so the empty list means
  // something only after this wait. It covers all the cases above too.
  manualpump::PumpFor(300);
  EXPECT_TRUE(hall.Received(20101).empty());
}

TEST_F(RegistrationTest, AcceptedRegistrationReachesThePeerAndTheLoginShowsTheId) {
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.85", "--register-id", "20555"});
  MakeLogin("127.0.0.85");
  MakeReg();
  // 32 code-page bytes exactly and 50 of address: sent whole.
  const std::u16string pass = u"密码" + std::u16string(28, u'p');
  // The password is 2 × 2 + 28 = 32 bytes and the address 40 + 10 = 50, both exactly at their
  // limits.
  const std::u16string email = std::u16string(40, u'm') + u"@example.c";
  Fill(u"新用户abc", pass, pass, 1, email);
  reg->Submit();
  EXPECT_TRUE(Boxes().empty());
  // Nothing has been pumped since Submit, so the window closes with mrOk on sending and does not
  // wait for the server's answer.
  EXPECT_EQ(reg->ModalResult(), plat::mrOk);
  EXPECT_EQ(Common->UserPass, pass);
  // Tick keeps the client's loop turning while the test waits for the peer.
  ASSERT_TRUE(hall.WaitReceived(20101, 1, 5000, manualpump::Tick));
  const auto got = hall.Find({"RECV {\"cmd\": 20101,", "\"sex\": 1,", "\"nick\": \"新用户abc\"",
                              "\"password\": \"" + plat::ToUtf8(pass) + "\"", "\"email\": \"" + plat::ToUtf8(email) + "\"",
                              "\"errors\": []"});
  EXPECT_EQ(got.size(), 1u) << hall.Received(20101)[0];
  // The answer goes to the login window, which fills in the new id.
  ASSERT_TRUE(manualpump::PumpUntil([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes()[0], u"注册帐号成功,您的帐号是20555,请牢记您的帐号和密码");
  EXPECT_EQ(login->Skin().C_No->Text(), u"20555");
  EXPECT_EQ(login->Skin().E_UserPass->Text(), pass);
  secrets = {"pppppppp"};
}

TEST_F(RegistrationTest, AnEmptyAddressAndTheOtherSexAreSentAsSuch) {
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.86", "--register-refuse", "3"});
  MakeLogin("127.0.0.86");
  MakeReg();
  // The address is left at its default, empty: it is optional and passes the checks of Submit.
  Fill(u"abcd", u"abcdef", u"abcdef", 0);
  reg->Submit();
  ASSERT_TRUE(hall.WaitReceived(20101, 1, 5000, manualpump::Tick));
  EXPECT_EQ(hall.Find({"RECV {\"cmd\": 20101,", "\"sex\": 0,", "\"email\": \"\"", "\"errors\": []"}).size(), 1u);
  // Refused: the login window says so and keeps its fields.
  ASSERT_TRUE(manualpump::PumpUntil([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"注册帐号失败"});
  EXPECT_EQ(login->Skin().C_No->Text(), u"");
  secrets = {"abcdef"};
}

TEST_F(RegistrationTest, LRegOpensTheWindowModallyWithTheLoginsHallClient) {
  TNetPeer hall("hall_server.py", {"--line", "127.0.0.87"});
  MakeLogin("127.0.0.87");
  // Cancelled: nothing goes out.
  plat::GuiLoop().Post([] {
    // Queued before the click because OnClick returns only once the modal window has closed. The
    // lambda runs inside that modal loop, where the active form is the registration window.
    auto* r = dynamic_cast<TfrmRegistrationForm*>(plat::Form::ActiveForm());
    ASSERT_NE(r, nullptr);
    r->Skin().B_Cancel->OnClick(r->Skin().B_Cancel);
  });
  login->Skin().L_Reg->OnClick(login->Skin().L_Reg);
  // Filled in and sent.
  plat::GuiLoop().Post([] {
    auto* r = dynamic_cast<TfrmRegistrationForm*>(plat::Form::ActiveForm());
    ASSERT_NE(r, nullptr);
    r->Skin().E_NickName->SetText(u"abcd");
    r->Skin().E_UserPass->SetText(u"abcdef");
    r->Skin().E_UserPass2->SetText(u"abcdef");
    r->Skin().C_Sex->SetItemIndex(0);
    r->Skin().B_Ok->OnClick(r->Skin().B_Ok);
  });
  login->Skin().L_Reg->OnClick(login->Skin().L_Reg);
  ASSERT_TRUE(hall.WaitReceived(20101, 1, 5000, manualpump::Tick));
  // Extra time for a stray second request. The total of one then shows that the cancelled window
  // sent nothing.
  manualpump::PumpFor(200);
  EXPECT_EQ(hall.Received(20101).size(), 1u);
  // Started without --register-id, the peer hands out 10002.
  ASSERT_TRUE(manualpump::PumpUntil([&] { return login->Skin().C_No->Text() == u"10002"; }));
  secrets = {"abcdef"};
}

TEST_F(RegistrationTest, WithoutServerLinesTheWindowDoesNotOpen) {
  Start({});
  login = std::make_unique<TfrmLoginForm>(nullptr);
  // Should the window open after all, the lambda notes it and closes it, so the test fails instead
  // of hanging in the modal loop.
  bool opened = false;
  plat::GuiLoop().Post([&opened] {
    if (auto* r = dynamic_cast<TfrmRegistrationForm*>(plat::Form::ActiveForm())) {
      opened = true;
      r->SetModalResult(plat::mrCancel);
    }
  });
  login->Skin().L_Reg->OnClick(login->Skin().L_Reg);
  // With no modal loop to run it, the lambda is still queued. It must run before the check below
  // and before opened goes out of scope.
  plat::GuiLoop().ProcessPending();
  EXPECT_FALSE(opened);
  EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"没有可用的服务器线路，请检查配置文件"});
}

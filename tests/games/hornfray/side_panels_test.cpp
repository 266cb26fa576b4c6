// The table's lottery and bank parts on the real table window and skin,
// headless on the virtual clock, against the scripted bull-game server:
// the panel's countdown, pool and draws, the purchase and win answers, the
// bank windows opened from the table, and the money answers 54, 58, 123
// and 580 with the own coin labels.
#include <gtest/gtest.h>

#include "side_fixture.h"
#include "uBankSaveForm.h"
#include "uBettingForm.h"
#include "uCLuckForm.h"
#include "uGetMoneyForm.h"
#include "uMainBank.h"
#include "uMainForm.h"
#include "uMainLottery.h"
#include "vg_listbox.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace sidetest;

namespace {

class PanelTest : public SideFixture {
 protected:
  // The table logged in to a server on ip; the parts made beside it.
  void Start(const char* ip, std::vector<std::string> args = {}) {
    std::vector<std::string> a = {"--bind", ip, "--password", "pw", "--session", "31", "--bank-password", "银行密码",
                                  "--ticket-price", "2"};
    a.insert(a.end(), args.begin(), args.end());
    peer = std::make_unique<TNetPeer>("bull_server.py", a);
    form = std::make_unique<TfrmMainForm>(std::vector<Utf8String>{std::to_string(Ip(ip)) + "|0|10001|pw"},
                                          [] {});
    // The table makes its parts; made here while it does not.
    bank = TBankPanel::Of(*form);
    if (!bank) {
      ownBank = std::make_unique<TBankPanel>(*form);
      bank = ownBank.get();
    }
    lottery = TLotteryPanel::Of(*form);
    if (!lottery) {
      ownLottery = std::make_unique<TLotteryPanel>(*form, *bank);
      lottery = ownLottery.get();
    }
    form->OnNotice = [this](const UnicodeString& H) { notices.push_back(plat::ToUtf8(H)); };
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->UserID() == kUser; }));
    PumpFor(200);
  }
  void TearDown() override {
    ownLottery.reset();
    ownBank.reset();
    form.reset();
    SideFixture::TearDown();
  }
  // A message the server builds from named fields, to this client.
  void Push(int Cmd, const std::string& Fields) {
    notices.clear();
    const std::size_t before = peer->Find({"PUSHED"}).size();
    peer->Control("{\"push\": " + std::to_string(Cmd) + ", \"fields\": " + Fields + ", \"to\": \"127.0.0.1:" +
                  std::to_string(form->NetMng().LocalPort()) + "\"}");
    ASSERT_TRUE(WaitReal([&] { return peer->Find({"PUSHED"}).size() > before; }));
    PumpFor(150);
  }
  TvgVisualObject* Obj(const char* Name) { return form->SkinMng().FindObj(Name, true); }
  std::string Joined() {
    std::string s;
    for (const auto& n : notices) s += n + "\n";
    return s;
  }
  bool Noticed(const std::string& piece) { return Joined().find(piece) != std::string::npos; }

  std::unique_ptr<TfrmMainForm> form;
  TBankPanel* bank = nullptr;
  TLotteryPanel* lottery = nullptr;
  std::unique_ptr<TBankPanel> ownBank;
  std::unique_ptr<TLotteryPanel> ownLottery;
  std::vector<std::string> notices;
};

const char* const kDesk =
    "{\"CBetSeal\": 2, \"CIndex\": 100, \"CTime\": 300000, \"COpenTime\": 174500, \"CMoney\": 900, \"Exchange\": "
    "1.5, \"State\": 0, \"bA\": [1, 10, 100, 1000, 10000, 100000, 1000000]}";

}  // namespace

TEST_F(PanelTest, TheCountdownShowsMinutesAndSecondsEachSecond) {
  Start("127.0.0.89", {"--desk", kDesk});
  // 300 s period, 174.5 s gone at login: 125.5 s, rounded half to even.
  EXPECT_TRUE(lottery->COpenTime() == 126u || lottery->COpenTime() == 125u) << lottery->COpenTime();
  TvgVisualObject* t = Obj("L_CTime");
  // A countdown of 125 s shows at once (the count then being one less),
  // then goes down each second. The pump that waits for the message may
  // let one second's tick through.
  auto shown = [](Cardinal s) { return std::to_string(s / 60) + "分" + std::to_string(s % 60) + "秒"; };
  Push(63, "{\"seconds\": 125.0}");
  const Cardinal left = lottery->COpenTime();
  ASSERT_TRUE(left == 124u || left == 123u) << left;
  EXPECT_EQ(Text(t), shown(left + 1));
  EXPECT_TRUE(Obj("N_Time")->Visible());
  EXPECT_FALSE(Obj("Img_Font")->Visible());
  plat::GuiManualLoop().RunFor(TLotteryPanel::kTickMs);
  EXPECT_EQ(lottery->COpenTime(), left - 1);
  EXPECT_EQ(Text(t), shown(left));
  // What the single-precision seconds become.
  struct Case {
    const char* sent;
    bool taken;
    Cardinal count;  // after the immediate tick
  };
  const Case cases[] = {
      {"2.5", true, 1},        // 2 (half to even), shown, one down
      {"-7", true, 0},         // held at 0: nothing to show
      {"1e12", true, 4294967294u},
      {"NaN", false, 0},        // ignored
  };
  for (const Case& c : cases) {
    lottery->SetCOpenTime(0);
    Push(63, std::string("{\"seconds\": ") + c.sent + "}");
    // The pump may let one second's tick through after the immediate one.
    const Cardinal now = lottery->COpenTime();
    EXPECT_TRUE(now == c.count || (c.count > 0 && now == c.count - 1)) << c.sent << ": " << now;
  }
  // At 0 the text stays as it was.
  const std::string last = Text(t);
  plat::GuiManualLoop().RunFor(3 * TLotteryPanel::kTickMs);
  EXPECT_EQ(Text(t), last);
}

TEST_F(PanelTest, DrawsShowTheDigitsAndPoolAndEachWinnerEscaped) {
  Start("127.0.0.90", {"--desk", kDesk});
  TcUserInfo other;
  other.Base.UserID = 20002;
  other.Base.NickName = "</font><script>";  // 15 bytes: whole in string[16]
  other.Online.UserMoney = 10;
  form->UserMng().Add(other);
  const std::string pool = Text(Obj("N_TotalMoney"));
  // Another winner: its coins, a plain notice with its name as text.
  Push(61, "{\"period\": 100, \"digits\": [7, 8, 9], \"user\": 20002, \"tickets\": 2, \"prize\": 30, \"money\": 70, "
           "\"pool\": 5}");
  EXPECT_EQ(form->UserMng().GetUserMoney(20002), 70);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("恭喜玩家[<font color=red><u>&lt;/font&gt;&lt;script&gt;</u></font>]中得2注大奖，获得"
                            "          30奖金"),
            std::string::npos)
      << notices[0];
  EXPECT_EQ(Text(Obj("N_TotalMoney")), pool);
  EXPECT_FALSE(Obj("N_Time")->Visible());
  EXPECT_TRUE(Obj("Img_Font")->Visible());
  EXPECT_EQ(form->Deskinfo().CIndex, 101);
  // A whole period again (less the second the pump may let through).
  EXPECT_TRUE(lottery->COpenTime() == 300u || lottery->COpenTime() == 299u) << lottery->COpenTime();
  // The own win: the coin labels.
  Push(61, "{\"period\": 100, \"digits\": [7, 8, 9], \"user\": 10001, \"tickets\": 1, \"prize\": 30, \"money\": 1234, "
           "\"pool\": 5}");
  EXPECT_TRUE(PumpUntil([&] { return Noticed("恭喜你中得1注大奖，获得          30奖金"); }));
  EXPECT_EQ(Text(Obj("L_UserMoney")), "1234");
  EXPECT_EQ(Text(Obj("L_Money")), "1234");
  // The announcement: a system notice, the pool and the digits.
  Push(61, "{\"period\": 100, \"digits\": [7, 8, 9], \"user\": 0, \"tickets\": 3, \"prize\": 30, \"pool\": 4321}");
  EXPECT_TRUE(PumpUntil([&] { return Noticed("第100期彩票开奖号为7,8,9,共中奖3注,每注奖金          30。"); }));
  EXPECT_TRUE(PumpUntil([&] { return Noticed("system.png"); }));
  EXPECT_EQ(Text(Obj("N_TotalMoney")), "4321");
  EXPECT_EQ(Text(Obj("Num0")) + Text(Obj("Num1")) + Text(Obj("Num2")), "789");
  Push(62, "{\"pool\": 77}");
  EXPECT_EQ(Text(Obj("N_TotalMoney")), "77");
}

TEST_F(PanelTest, TicketsBoughtFromTheTableMoveTheCoinsAndShowByPeriod) {
  Start("127.0.0.91", {"--desk", kDesk, "--money", "1000"});
  ClickObj(*form, Obj("B_Bet"));
  TBettingForm* bet = lottery->BettingForm();
  ASSERT_NE(bet, nullptr);
  EXPECT_TRUE(bet->Visible());
  EXPECT_EQ(bet->Seal(), 2);
  // Before a window exists nothing is said; now the empty list of the period.
  notices.clear();
  ClickObj(*form, Obj("B_MyBet"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("您的第100期投注如下:"), std::string::npos);
  TBettingSkinMng& s = bet->Skin();
  for (int t : {1, 12, 23}) ClickObj(*bet, s.Digit[t]);
  ClickObj(*bet, s.B_Up);
  ClickObj(*bet, s.B_Up);
  ClickObj(*bet, s.B_Choose);
  notices.clear();
  ClickObj(*bet, s.B_Betting);
  ASSERT_TRUE(PumpUntil([&] { return Noticed("恭喜投注成功"); }));
  EXPECT_FALSE(bet->Visible());
  EXPECT_EQ(Text(Obj("L_UserMoney")), "994");
  EXPECT_EQ(Text(s.T_TotalCost), "0");
  notices.clear();
  ClickObj(*form, Obj("B_MyBet"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("<br>1 | 2 | 3  :   3倍"), std::string::npos) << notices[0];
  // A refused purchase keeps nothing.
  Push(60, "{\"user\": 10001, \"period\": 100, \"tickets\": [{\"num\": [5, 5, 5], \"count\": 1}], \"count\": 1, "
           "\"error\": 1, \"money\": 1}");
  EXPECT_TRUE(PumpUntil([&] { return Noticed("投注失败,金币不足"); }));
  EXPECT_EQ(bet->ListHis().size(), 1u);
  EXPECT_EQ(Text(Obj("L_UserMoney")), "994");
}

TEST_F(PanelTest, OwnWinsFillTheWinWindowOnlyWhenTheyAreTheUsers) {
  Start("127.0.0.92", {"--desk", kDesk});
  ClickObj(*form, Obj("B_CHis"));
  TfrmCLuckForm* win = lottery->CLuckForm();
  ASSERT_NE(win, nullptr);
  TvgListBox* list = win->Skin().L_HisList;
  ASSERT_TRUE(PumpUntil([&] { return peer->Received(bull::cmdGetCHis).size() == 1; }));
  PumpFor(200);
  list->Clear();
  list->Add(u"before");
  std::string twenty = "[";
  for (int i = 0; i < 20; ++i) twenty += std::string(i ? ", " : "") + "{\"period\": " + std::to_string(i) +
                                         ", \"digits\": [1, 2, 3], \"tickets\": 1, \"prize\": 5, \"note\": \"n\"}";
  twenty += "]";
  struct Case {
    std::string fields;
    int lines;
  };
  const Case cases[] = {
      {"{\"user\": 10001, \"count\": 0, \"wins\": " + twenty + "}", 1},   // Count 0: nothing
      {"{\"user\": 20002, \"wins\": " + twenty + "}", 1},                 // another user's
      {"{\"user\": 10001, \"error\": 1, \"wins\": " + twenty + "}", 1},   // an error
      {"{\"user\": 10001, \"count\": 99, \"wins\": " + twenty + "}", 20}, // held to 20
      {"{\"user\": 10001, \"wins\": " + twenty + "}", 20},
  };
  for (const Case& c : cases) {
    Push(65, c.fields);
    EXPECT_EQ(list->Count(), c.lines) << c.fields;
  }
}

// ===== Bank =====================================================================

TEST_F(PanelTest, DepositAnswersAreNoticedAndMoveTheCoins) {
  secrets = {"银行密码", plat::ToUtf8(v4Func.Md5(u"银行密码"))};
  Start("127.0.0.93", {"--desk", kDesk, "--money", "1000", "--bank", "5000"});
  ClickObj(*form, Obj("B_Save"));
  TfrmBankSaveForm* save = bank->SaveForm();
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->Visible());
  EXPECT_EQ(Text(save->Skin().L_Option), "兑换比例为：1:1.50");
  ASSERT_TRUE(PumpUntil([&] { return Text(save->Skin().Num_BankMoney) == "5000"; }));
  EXPECT_EQ(Text(save->Skin().Num_NowMoney), "1000");
  struct Case {
    int code;
    const char* notice;
  };
  const Case cases[] = {{1, "存款失败，请稍后重试"}, {2, "金币不足"}, {3, "押注或开奖时间不能存款"}};
  for (const Case& c : cases) {
    Push(58, "{\"user\": 10001, \"error\": " + std::to_string(c.code) + ", \"money\": 1, \"bank\": 2}");
    EXPECT_TRUE(PumpUntil([&] { return Noticed(c.notice); })) << c.code;
    EXPECT_TRUE(save->Visible()) << c.code;
    EXPECT_EQ(Text(Obj("L_UserMoney")), "1000") << c.code;
  }
  // Another user's deposit moves only that user's coins.
  TcUserInfo other;
  other.Base.UserID = 20002;
  form->UserMng().Add(other);
  Push(58, "{\"user\": 20002, \"error\": 0, \"money\": 3, \"bank\": 4}");
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(form->UserMng().GetUserMoney(20002), 3);
  // A real deposit: code 0.
  notices.clear();
  save->AmountBox().SetText(u"300");
  ClickObj(*save, save->Skin().B_Save);
  ASSERT_TRUE(PumpUntil([&] { return Noticed("存款成功"); }));
  EXPECT_FALSE(save->Visible());
  EXPECT_EQ(Text(Obj("L_UserMoney")), "700");
  EXPECT_EQ(Text(Obj("L_Money")), "700");
  EXPECT_EQ(Text(save->Skin().Num_BankMoney), "5300");
  EXPECT_EQ(form->UserMng().GetUserMoney(kUser), 700);
}

TEST_F(PanelTest, PurseAndBankAnswersAndOwnCoins) {
  Start("127.0.0.94", {"--desk", kDesk, "--money", "1000", "--bank", "5000"});
  ClickObj(*form, Obj("B_Save"));
  ClickObj(*form, Obj("B_GetOut"));
  TfrmBankSaveForm* save = bank->SaveForm();
  TfrmGetMoneyForm* out = bank->GetMoneyForm();
  ASSERT_TRUE(save && out);
  ASSERT_TRUE(PumpUntil([&] { return Text(out->Skin().Num_BankMoney) == "5000"; }));
  // Code 2: the purse shown stays, the bank still moves in both windows.
  Push(580, "{\"user\": 10001, \"error\": 2, \"money\": 1, \"bank\": 6000}");
  EXPECT_EQ(Text(Obj("L_UserMoney")), "1000");
  EXPECT_EQ(Text(save->Skin().Num_BankMoney), "6000");
  EXPECT_EQ(Text(out->Skin().Num_BankMoney), "6000");
  EXPECT_EQ(Text(out->Skin().Num_NowMoney), "1000");
  Push(580, "{\"user\": 10001, \"error\": 0, \"money\": 12.5, \"bank\": 7000}");
  EXPECT_EQ(Text(Obj("L_UserMoney")), "12.5");
  EXPECT_EQ(Text(out->Skin().Num_NowMoney), "12");  // "%.0f", half to even
  // Another user's is not ours.
  Push(580, "{\"user\": 20002, \"error\": 0, \"money\": 99, \"bank\": 99}");
  EXPECT_EQ(Text(Obj("L_UserMoney")), "12.5");
  // Own coins (123): the two labels.
  Push(123, "{\"money\": 1234.5}");
  EXPECT_EQ(Text(Obj("L_UserMoney")), "1234.5");
  EXPECT_EQ(Text(Obj("L_Money")), "1234.5");
}

TEST_F(PanelTest, AWithdrawTurnsTheChipsOnOnlyWhileBetting) {
  secrets = {"银行密码", plat::ToUtf8(v4Func.Md5(u"银行密码"))};
  Start("127.0.0.95", {"--desk", kDesk, "--money", "1000", "--bank", "5000"});
  ClickObj(*form, Obj("B_GetOut"));
  TfrmGetMoneyForm* out = bank->GetMoneyForm();
  ASSERT_NE(out, nullptr);
  struct Case {
    int state;
    bool chips;
  };
  const Case cases[] = {{1, false}, {0, true}};
  int n = 0;
  for (const Case& c : cases) {
    form->Deskinfo().State = static_cast<Byte>(c.state);
    for (int i = 0; i < 7; ++i) Obj(("B_Gold" + std::to_string(i)).c_str())->SetEnabled(false);
    out->Show();
    notices.clear();
    out->AmountBox().SetText(u"100");
    out->PasswordBox()->SetText(u"银行密码");
    ClickObj(*out, out->Skin().B_Out);
    ++n;
    ASSERT_TRUE(PumpUntil([&] { return Noticed("取款成功"); })) << c.state;
    EXPECT_FALSE(out->Visible());
    EXPECT_EQ(Text(Obj("L_UserMoney")), std::to_string(1000 + 100 * n));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Obj(("B_Gold" + std::to_string(i)).c_str())->Enabled(), c.chips) << c.state;
  }
  struct Refusal {
    int code;
    const char* notice;
  };
  for (const Refusal& r : {Refusal{1, "密码错误金币不足"}, Refusal{2, "金币不足"}}) {
    Push(54, "{\"user\": 10001, \"error\": " + std::to_string(r.code) + "}");
    EXPECT_TRUE(PumpUntil([&] { return Noticed(r.notice); })) << r.code;
  }
}

TEST_F(PanelTest, OwnCoinsOfZeroAtLoginOpenTheWithdrawWindow) {
  Start("127.0.0.96", {"--desk", kDesk, "--money", "0", "--bank", "300"});
  TfrmGetMoneyForm* out = bank->GetMoneyForm();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Visible());
  ASSERT_TRUE(PumpUntil([&] { return Text(out->Skin().Num_BankMoney) == "300"; }));
}

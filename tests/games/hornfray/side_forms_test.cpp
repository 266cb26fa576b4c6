// The lottery ticket and win windows and the bank's deposit and withdraw
// windows, headless on the virtual clock, against the scripted bull-game
// server over a real connection: what each button sends, what the answers
// show, and the amounts and tickets that must not go out.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs.h"
#include "side_fixture.h"
#include "uBankSaveForm.h"
#include "uBettingForm.h"
#include "uCLuckForm.h"
#include "uGetMoneyForm.h"
#include "vg_buttons.h"
#include "vg_listbox.h"
#include "vg_statebutton.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace sidetest;

namespace {

// Tries the radio button type first and then the bitmap state button. Anything else, null
// included, reads as not pressed, so only a true result shows that the object is a button of a
// known kind.
bool Pressed(TvgVisualObject* o) {
  if (auto* r = dynamic_cast<TvgRadioButton*>(o)) return r->IsChecked();
  auto* b = dynamic_cast<TvgBitmapStateButton*>(o);
  return b && b->IsPressed();
}

// Reads the rows in index order and converts them to UTF-8, so that a test can compare the whole
// list with plain literals.
std::vector<std::string> Lines(TvgListBox* l) {
  std::vector<std::string> out;
  for (int i = 0; i < l->Count(); ++i) {
    UnicodeString t;
    l->GetItemText(i, t);
    out.push_back(plat::ToUtf8(t));
  }
  return out;
}

// The form works on the owner window and connection that Connect creates, so a test calls Connect
// first and Make second.
class LotteryFormTest : public SideFixture {
 protected:
  // Seal is the price of one ticket at multiplier 1: with 100, three digits cost 100, and 300 at
  // multiplier 3. Texts the form hands to its callback collect in notices.
  void Make(double Seal) {
    form = std::make_unique<TBettingForm>(*owner, *net, [this](const UnicodeString& C) {
      notices.push_back(plat::ToUtf8(C));
    });
    form->Open(Seal);
  }
  // Picks three digits with the multiplier, through clicks on the window.
  void Pick(int a, int b, int c, int Multiple) {
    // Digit holds three rows of ten buttons, one row for each place of the ticket. Pick(4, 5, 6,
    // 1) therefore clicks indexes 4, 15 and 26.
    TBettingSkinMng& s = form->Skin();
    ClickObj(*form, s.Digit[a]);
    ClickObj(*form, s.Digit[10 + b]);
    ClickObj(*form, s.Digit[20 + c]);
    // Counts from 1 because a fresh composition already stands at multiplier 1: a Multiple of 3
    // takes two clicks, and 1 takes none and leaves the box as it is.
    for (int m = 1; m < Multiple; ++m) ClickObj(*form, s.B_Up);
  }
  void TearDown() override {
    // The form goes first, since it was built on owner and net, which the base TearDown destroys.
    form.reset();
    SideFixture::TearDown();
  }
  std::unique_ptr<TBettingForm> form;
  std::vector<std::string> notices;
};

}  // namespace

TEST_F(LotteryFormTest, ATicketIsComposedFromThreeDigitsAndTheMultiplier) {
  Connect("127.0.0.81");
  Make(100);
  TBettingSkinMng& s = form->Skin();
  // Shown centred in the table, above it and owned by it.
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->OwnerForm(), owner.get());
  // The owner stands at 100, 80 and measures 648 by 425. The horizontal gap uses integer division,
  // the vertical one rounds half to even: a form 300 high would leave 62.5, taken as 62, and so a
  // top of 142.
  EXPECT_EQ(form->Left(), 100 + (648 - form->Width()) / 2);
  EXPECT_EQ(form->Top(), 80 + static_cast<int>(std::nearbyint((425 - form->Height()) / 2.0)));

  // Two digits: adding does nothing.
  ClickObj(*form, s.Digit[1]);
  ClickObj(*form, s.Digit[12]);
  ClickObj(*form, s.B_Choose);
  EXPECT_TRUE(form->List().empty());
  EXPECT_EQ(s.LB_Choose->Count(), 0);
  EXPECT_EQ(Text(s.T_Cost), "0");

  // A second pick in a row replaces the first; the third digit prices it.
  ClickObj(*form, s.Digit[15]);
  // Index 12 is the 2 of the second row and 15 is the 5 of the same row, so only one of them can
  // stay pressed.
  EXPECT_FALSE(Pressed(s.Digit[12]));
  EXPECT_TRUE(Pressed(s.Digit[15]));
  ClickObj(*form, s.Digit[23]);
  EXPECT_EQ(Text(s.T_Cost), "100");
  ClickObj(*form, s.B_Up);
  ClickObj(*form, s.B_Up);
  EXPECT_EQ(plat::ToUtf8(form->MultipleText()), "3");
  EXPECT_EQ(Text(s.T_Cost), "300");
  ClickObj(*form, s.B_Choose);
  ASSERT_EQ(form->List().size(), 1u);
  // Indexes 1, 15 and 23 give the digits 1, 5 and 3, and two clicks on up raised the multiplier
  // from 1 to 3.
  EXPECT_EQ(form->List()[0], (TCItem{{1, 5, 3}, 3}));
  EXPECT_EQ(Lines(s.LB_Choose), std::vector<std::string>{"投注数字: 1 | 5 | 3      3倍"});
  EXPECT_EQ(Text(s.T_TotalCost), "300");
  // This label adds up multipliers, not list rows: one row at 3 shows 3, and the later row at 2
  // makes it 5, for a total of 500.
  EXPECT_EQ(Text(s.T_Num), "3");
  // The composition starts afresh.
  EXPECT_EQ(Text(s.T_Cost), "0");
  EXPECT_EQ(plat::ToUtf8(form->MultipleText()), "1");
  for (TvgVisualObject* d : s.Digit) EXPECT_FALSE(Pressed(d));
  EXPECT_FALSE(s.B_Down->Enabled());
  // A place without a pick is -1, because 0 is a digit a player can choose.
  EXPECT_EQ(form->Betting().Num, (std::array<Integer, 3>{-1, -1, -1}));

  // A second ticket adds up.
  Pick(9, 0, 9, 2);
  ClickObj(*form, s.B_Choose);
  EXPECT_EQ(Text(s.T_TotalCost), "500");
  EXPECT_EQ(Text(s.T_Num), "5");
}

TEST_F(LotteryFormTest, TheMultiplierStaysBetweenOneAndTwenty) {
  Connect("127.0.0.82");
  Make(10);
  TBettingSkinMng& s = form->Skin();
  struct Case {
    const char* start;
    bool up;  // else down
    const char* after;
    bool downEnabled, upEnabled;
  };
  const Case cases[] = {
      {"1", false, "1", false, true},    // down at 1 disables itself
      {"2", false, "1", false, true},    // down to 1: the box's change disables it
      {"20", true, "20", true, false},   // up at 20 disables itself
      {"19", true, "20", true, false},
      {"7", true, "8", true, true},
      {"abc", false, "abc", false, true},  // no number counts as 1 for the limits
  };
  for (const Case& c : cases) {
    form->SetMultipleText(plat::FromUtf8(c.start));
    // Both buttons are enabled after the text is set, so the click reaches a live button and the
    // states checked below don't carry over from the case before.
    s.B_Down->SetEnabled(true);
    s.B_Up->SetEnabled(true);
    ClickObj(*form, c.up ? s.B_Up : s.B_Down);
    EXPECT_EQ(plat::ToUtf8(form->MultipleText()), c.after) << c.start;
    EXPECT_EQ(s.B_Down->Enabled(), c.downEnabled) << c.start;
    EXPECT_EQ(s.B_Up->Enabled(), c.upEnabled) << c.start;
  }
  // A multiplier that is no number adds a ticket of 0.
  form->SetMultipleText(u"x");
  // A Multiple of 1 makes no click on up, so the box still holds the x when the ticket is added.
  Pick(1, 1, 1, 1);
  ClickObj(*form, s.B_Choose);
  ASSERT_EQ(form->List().size(), 1u);
  EXPECT_EQ(form->List()[0].Count, 0);
}

TEST_F(LotteryFormTest, TicketsAreBoughtInOneRequestAndKeptByPeriod) {
  Connect("127.0.0.83", {"--ticket-price", "2"});
  Make(2);
  TBettingSkinMng& s = form->Skin();
  // Add files the server's answer under its period. ListHis and GetHis read from there, so without
  // this handler the wait for a bought ticket below would time out.
  disp.Handlers.OnCBet = [&](const TCBettingAns& A) { form->Add(A); };
  // Nothing bought yet: the period's text is its heading alone.
  EXPECT_EQ(plat::ToUtf8(form->GetHis(7)), "您的第7期投注如下:");

  // Deleted tickets are not bought.
  Pick(1, 2, 3, 3);
  ClickObj(*form, s.B_Choose);
  // No row is selected by the test beforehand; the ticket just added is the one removed, and its
  // cost leaves the total.
  ClickObj(*form, s.B_Del);
  EXPECT_TRUE(form->List().empty());
  EXPECT_EQ(s.LB_Choose->Count(), 0);
  EXPECT_EQ(Text(s.T_TotalCost), "0");
  ClickObj(*form, s.B_Betting);
  // A request that must not come gives nothing to wait for, so the loop runs for a short while
  // before the peer's record is checked.
  Settle();
  EXPECT_TRUE(peer->Received(bull::cmdCBet).empty());

  Pick(1, 2, 3, 3);
  ClickObj(*form, s.B_Choose);
  Pick(4, 5, 6, 1);
  ClickObj(*form, s.B_Choose);
  ClickObj(*form, s.B_Betting);
  EXPECT_TRUE(form->List().empty());
  EXPECT_EQ(s.LB_Choose->Count(), 0);
  // The price is 2 and the multipliers are 3 and 1, so the total is 2 * (3 + 1) = 8. The list is
  // emptied at the click, but this label is not.
  EXPECT_EQ(Text(s.T_TotalCost), "8");  // stays until the answer
  ASSERT_TRUE(PumpUntil([&] { return !form->ListHis().empty(); }));
  EXPECT_EQ(CountWith(*peer, bull::cmdCBet,
                      {kNoErrors, "\"count\": 2", "\"num\": [1, 2, 3], \"count\": 3", "\"num\": [4, 5, 6], \"count\": 1",
                       "\"total\": 8.0"}),
            1u);
  // The server sold them in its period 100.
  struct Case {
    Integer period;
    const char* text;
  };
  // Once something is bought, a period without tickets gives an empty text, unlike the bare
  // heading that GetHis returned while nothing had been bought.
  const Case cases[] = {
      {100, "您的第100期投注如下:<br>1 | 2 | 3  :   3倍<br>4 | 5 | 6  :   1倍"},
      {99, ""},  // tickets bought, none in that period
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ToUtf8(form->GetHis(c.period)), c.text) << c.period;
}

TEST_F(LotteryFormTest, ATwentyFirstTicketIsRefusedWithANotice) {
  Connect("127.0.0.84", {"--ticket-price", "1"});
  Make(1);
  TBettingSkinMng& s = form->Skin();
  for (int i = 0; i < 20; ++i) {
    // The digits repeat after ten rounds: i = 10 picks 0, 1, 2 just as i = 0 did. Equal tickets
    // stay separate rows, otherwise the list would stop at ten.
    Pick(i % 10, (i + 1) % 10, (i + 2) % 10, 1);
    ClickObj(*form, s.B_Choose);
  }
  EXPECT_TRUE(notices.empty());
  // Multiplier 2 makes a wrongly counted ticket visible: the number label would read 22 instead of
  // 20.
  Pick(9, 9, 9, 2);
  ClickObj(*form, s.B_Choose);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("20"), std::string::npos);
  EXPECT_EQ(form->List().size(), 20u);
  EXPECT_EQ(s.LB_Choose->Count(), 20);
  EXPECT_EQ(Text(s.T_Num), "20");
  // The twenty go out whole.
  ClickObj(*form, s.B_Betting);
  ASSERT_TRUE(peer->WaitReceived(bull::cmdCBet, 1, 5000, [] { Tick(); }));
  EXPECT_EQ(CountWith(*peer, bull::cmdCBet, {kNoErrors, "\"count\": 20", "\"total\": 20.0"}), 1u);
}

TEST_F(LotteryFormTest, TheWinWindowListsEachWinWithItsNote) {
  Connect("127.0.0.85");
  TfrmCLuckForm win(*owner);
  win.ShowCentred();
  disp.Handlers.OnCHis = [&](const TCLuckHisAns& A) { win.AddHis(A); };
  // This row shows that an answer replaces the list: the two wins from the server must leave two
  // rows, not three.
  win.Skin().L_HisList->Add(u"old");
  net->SendGetCHis();
  ASSERT_TRUE(PumpUntil([&] { return win.Skin().L_HisList->Count() == 2; }));
  EXPECT_EQ(Lines(win.Skin().L_HisList),
            (std::vector<std::string>{"第99期  0|1|2 :  1注赢得50金币, 第99期", "第98期  1|2|3 :  2注赢得100金币, 第98期"}));
  // A full answer of 20 wins.
  TCLuckHisAns full;
  full.Count = 20;
  // The index serves as the period and, times ten, as the prize, so the last row must read period
  // 19 and 190 coins.
  for (Integer i = 0; i < 20; ++i) full.List[static_cast<std::size_t>(i)] = {i, {1, 2, 3}, 1, 10.0 * i, "n"};
  win.AddHis(full);
  const auto lines = Lines(win.Skin().L_HisList);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[19], "第19期  1|2|3 :  1注赢得190金币, n");
  win.Close();
  EXPECT_FALSE(win.Visible());
}

// ===== Bank =====================================================================

namespace {

class BankFormTest : public SideFixture {
 protected:
  void SetUp() override {
    SideFixture::SetUp();
    // Holds the bank password both as typed and as its MD5 digest.
    secrets = {"银行密码", plat::ToUtf8(v4Func.Md5(u"银行密码"))};
  }
  void ConnectBank(const char* ip) {
    // Every balance expected in the bank tests starts from these figures: 1000 in the purse and
    // 5000 in the bank.
    Connect(ip, {"--bank-password", "银行密码", "--money", "1000", "--bank", "5000"});
  }
  // The backend's list of messages grows with each box, so a test that expects a box compares with
  // a count taken just before the click.
  std::size_t Boxes() { return plat::HeadlessDialogBackend().Messages().size(); }
};

// Texts that are no plain decimal amount, or not above 0.
const char* const kBadAmounts[] = {"abc", "nan", "NaN", "inf", "-inf", "1e3", "0x10", "", " ",
                                   "0",   "-5",  "1,5", "１００", "1.2.3", "+", "."};

}  // namespace

TEST_F(BankFormTest, WithdrawTakesOnlyAPlainAmountAboveZeroAndAPassword) {
  ConnectBank("127.0.0.86");
  TfrmGetMoneyForm out(*owner, *net);
  out.Open(1.5);
  EXPECT_EQ(Text(out.Skin().L_Option), "兑换比例为：1:1.50");
  ASSERT_NE(out.PasswordBox(), nullptr);
  EXPECT_TRUE(out.PasswordBox()->PasswordMode());
  // Text set by code is cut to the box's limit too: 40 characters go in and 32 remain.
  out.PasswordBox()->SetText(UnicodeString(40, u'x'));
  EXPECT_EQ(out.PasswordBox()->Text().size(), 32u);

  // A password is present here, so the amount is the only reason for the refusals that follow.
  out.PasswordBox()->SetText(u"银行密码");
  for (const char* bad : kBadAmounts) {
    const std::size_t before = Boxes();
    out.AmountBox().SetText(plat::FromUtf8(bad));
    ClickObj(out, out.Skin().B_Out);
    ASSERT_EQ(Boxes(), before + 1) << bad;
    EXPECT_EQ(plat::HeadlessDialogBackend().Messages().back().Text, u"输入的金额不合法") << bad;
  }
  // A good amount without a password: nothing at all.
  const std::size_t boxes = Boxes();
  out.PasswordBox()->SetText(u"");
  out.AmountBox().SetText(u"100");
  ClickObj(out, out.Skin().B_Out);
  Settle();
  EXPECT_EQ(Boxes(), boxes);
  EXPECT_TRUE(peer->Received(bull::cmdGetBank).empty());

  // Plain amounts go out with the password's digest.
  disp.Handlers.OnGetBank = [&](const TGetBankMoneyAns& A) { out.DoGetMoney(A); };
  out.PasswordBox()->SetText(u"银行密码");
  struct Case {
    const char* typed;
    const char* sent;
    const char* purse;
    const char* bank;
  };
  // Starting from 1000 and 5000, the first case gives 1100 and 4900. The second makes them 1100.5
  // and 4899.5, which are shown as 1100 and 4900. The third adds 899.5 and reaches 2000 and 4000.
  // The ratio of 1.5 given to Open does not scale the amounts.
  const Case cases[] = {{" 100 ", "100.0", "1100", "4900"}, {"+0.5", "0.5", "1100", "4900"}, {"899.5", "899.5", "2000", "4000"}};
  std::size_t n = 0;
  for (const Case& c : cases) {
    out.AmountBox().SetText(plat::FromUtf8(c.typed));
    ClickObj(out, out.Skin().B_Out);
    // The peer's record keeps growing, so n counts the requests of all cases so far. The amounts
    // differ from each other, which lets the next check expect exactly one match.
    ASSERT_TRUE(peer->WaitReceived(bull::cmdGetBank, ++n, 5000, [] { Tick(); })) << c.typed;
    EXPECT_EQ(CountWith(*peer, bull::cmdGetBank, {kNoErrors, std::string("\"amount\": ") + c.sent}), 1u) << c.typed;
    ASSERT_TRUE(PumpUntil([&] { return Text(out.Skin().Num_BankMoney) == c.bank; })) << c.typed;
    // "%.0f": half to even.
    EXPECT_EQ(Text(out.Skin().Num_NowMoney), c.purse) << c.typed;
  }
  EXPECT_EQ(CountWith(*peer, bull::cmdGetBank, {"wrong_password"}), 0u);
  EXPECT_EQ(Boxes(), boxes);
}

TEST_F(BankFormTest, DepositSendsOnlyAPlainAmountAboveZero) {
  ConnectBank("127.0.0.87");
  TfrmBankSaveForm save(*owner, *net);
  save.Open(2);
  EXPECT_EQ(save.Exchange(), 2);
  disp.Handlers.OnSaveBank = [&](const TSaveBankMoneyAns& A) { save.DOSaveMoney(A); };
  for (const char* bad : kBadAmounts) {
    save.AmountBox().SetText(plat::FromUtf8(bad));
    ClickObj(save, save.Skin().B_Save);
  }
  // One wait covers the whole loop. Unlike the withdraw window, this one refuses a bad amount
  // without a message box.
  Settle();
  EXPECT_TRUE(peer->Received(bull::cmdSaveBank).empty());
  EXPECT_EQ(Boxes(), 0u);
  save.AmountBox().SetText(u"250");
  ClickObj(save, save.Skin().B_Save);
  // 250 leaves the purse and reaches the bank unscaled, although the window was opened with a
  // ratio of 2: 5000 becomes 5250 and 1000 becomes 750.
  ASSERT_TRUE(PumpUntil([&] { return Text(save.Skin().Num_BankMoney) == "5250"; }));
  EXPECT_EQ(Text(save.Skin().Num_NowMoney), "750");
  EXPECT_EQ(CountWith(*peer, bull::cmdSaveBank, {kNoErrors, "\"amount\": 250.0"}), 1u);
  // Refused (more than the purse): the balances stay.
  save.AmountBox().SetText(u"10000");
  ClickObj(save, save.Skin().B_Save);
  // The peer's report only shows that the request arrived. The loop then runs on, so that an
  // answer could still change the labels before they are checked.
  ASSERT_TRUE(peer->WaitReceived(bull::cmdSaveBank, 2, 5000, [] { Tick(); }));
  PumpFor(300);
  EXPECT_EQ(Text(save.Skin().Num_BankMoney), "5250");
}

TEST_F(BankFormTest, RefreshShowsBothBalancesAndAllCopiesTheWindowsOwnOne) {
  ConnectBank("127.0.0.88");
  TfrmBankSaveForm save(*owner, *net);
  TfrmGetMoneyForm out(*owner, *net);
  save.Open(1);
  out.Open(1);
  // One answer feeds both windows, so a click on refresh in the deposit window also fills the
  // withdraw window, which is what the wait below looks at.
  disp.Handlers.OnRefresh = [&](const TRefreshMoneyAns& A) {
    save.DoUpdate(A);
    out.DoUpDate(A);
  };
  // The windows' refresh buttons ask the server.
  ClickObj(save, save.Skin().B_Refresh);
  ASSERT_TRUE(PumpUntil([&] { return Text(out.Skin().Num_BankMoney) == "5000"; }));
  EXPECT_EQ(Text(save.Skin().Num_NowMoney), "1000");
  ClickObj(out, out.Skin().B_Refresh);
  // The labels are already filled by now, so the second request at the peer is the proof that this
  // button asks too.
  ASSERT_TRUE(peer->WaitReceived(bull::cmdRefresh, 2, 5000, [] { Tick(); }));
  // Each window copies the balance it takes from: the deposit window the purse of 1000, the
  // withdraw window the bank's 5000.
  ClickObj(save, save.Skin().B_All);
  ClickObj(out, out.Skin().B_All);
  EXPECT_EQ(plat::ToUtf8(save.AmountBox().Text()), "1000");
  EXPECT_EQ(plat::ToUtf8(out.AmountBox().Text()), "5000");
  // Closing hides; the windows stay made.
  ClickObj(save, save.Skin().B_ShutDown);
  ClickObj(out, out.Skin().B_Close);
  EXPECT_FALSE(save.Visible());
  EXPECT_FALSE(out.Visible());
}

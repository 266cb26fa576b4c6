// The room's money windows against the scripted room server
// (tests/peers/room_server.py on 127.0.0.211-219), which checks every
// request field by field: the currency exchange (20116), the points
// exchange (20103), the transfer (20114) and the wage sheet (46004, 46005);
// and the number and date texts they share.
#include <clocale>
#include <cmath>

#include "room_fixture.h"
#include "room_packet.h"
#include "uCommon.h"
#include "uMoneyFormat.h"
#include "uRoomSessionPacks.h"
#include "ufrmPayForm.h"
#include "ufrmTransMoneyForm.h"
#include "vg_buttons.h"

using namespace roomfix;
using roompacket::Pk;

namespace {

// The other users that Enter adds to the user table. Two are needed so that the transfer test can
// tell the user a window was opened for from the one selected afterwards.
constexpr Cardinal kOther = 20000, kOther2 = 20001;

// ---- Texts -----------------------------------------------------------------------------

TEST(MoneyFormat, FixedRoundsHalvesToEvenAndIgnoresTheLocale) {
  // Any locale of the machine with a decimal comma would show here.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied before the next call, because a later setlocale may overwrite the text its returned
  // pointer refers to.
  const std::string saved = old ? old : "C";
  // Where the machine lacks this locale, setlocale returns null and leaves the current one in
  // place; the expected texts are the same either way.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct Case {
    double v;
    int digits;
    const char16_t* text;
  };
  // The halves here, and 0.25 at one digit, are exact in binary, so they are true ties: 1.5 and
  // 2.5 both give 2, and 0.25 gives 0.2. A negative that rounds to zero keeps its sign, and values
  // that are not finite give an empty text.
  const Case cases[] = {{0.5, 0, u"0"},        {1.5, 0, u"2"},       {2.5, 0, u"2"},     {-0.5, 0, u"-0"},
                        {1234.56, 0, u"1235"}, {1.5e8 / 1e8, 1, u"1.5"}, {9999.0, 1, u"9999.0"},
                        {0.25, 1, u"0.2"},     {NAN, 0, u""},        {INFINITY, 1, u""}};
  for (const Case& c : cases) EXPECT_EQ(moneyfmt::Fixed(c.v, c.digits), c.text) << c.v;
  EXPECT_EQ(moneyfmt::General(1234.56), u"1234.56");
  // Nine digits must come out in full; a plain %g keeps six and would turn this into 3e+08.
  EXPECT_EQ(moneyfmt::General(300000000), u"300000000");
  // The locale belongs to the whole process, so leaving it changed would reach every test that
  // runs afterwards.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(MoneyFormat, OnlyPlainFiniteNumbersAreAmounts) {
  struct Case {
    const char16_t* text;
    std::optional<double> value;
  };
  // Blanks around the number, a sign and an exponent are accepted. The spellings strtod would also
  // take (nan, inf, 0x10) are not, nor is 1e999, which overflows a double. -5 does parse: refusing
  // amounts that are not above zero is left to the windows.
  const Case cases[] = {{u"100", 100.0}, {u" 99.5 ", 99.5},        {u"-5", -5.0},       {u"+7", 7.0},
                        {u"1e3", 1000.0}, {u"nan", std::nullopt},   {u"NaN", std::nullopt}, {u"inf", std::nullopt},
                        {u"-inf", std::nullopt}, {u"infinity", std::nullopt}, {u"1e999", std::nullopt},
                        {u"", std::nullopt}, {u"abc", std::nullopt},  {u"1,000", std::nullopt}, {u"0x10", std::nullopt},
                        {u"１００", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(moneyfmt::ParseAmount(c.text), c.value) << plat::ToUtf8(c.text);
}

TEST(MoneyFormat, DatesAreYearMonthDayAndNothingOffTheCalendar) {
  auto date = [](int y, int m, int d) {
    plat::DateTimeParts p;
    p.year = y, p.month = m, p.day = d;
    return plat::EncodeOleDate(p);
  };
  EXPECT_EQ(moneyfmt::ShortDate(date(2000, 1, 1)), u"2000-1-1");
  // The fraction of an OLE date is the time of day, here 18:00, and must not push the text on to
  // the next day.
  EXPECT_EQ(moneyfmt::ShortDate(date(2024, 12, 31) + 0.75), u"2024-12-31");
  // 2024 is a leap year, so the day before 1 March is the 29th. Unlike ShortDate, this text pads
  // month and day to two digits and stands in parentheses.
  EXPECT_EQ(moneyfmt::DayBefore(date(2024, 3, 1) + 0.5), u"(2024-02-29)");
  EXPECT_EQ(moneyfmt::DayBefore(date(2023, 1, 1)), u"(2022-12-31)");
  for (double bad : {double(NAN), double(INFINITY), 1e300, -1e9}) {
    EXPECT_EQ(moneyfmt::ShortDate(bad), u"");
    EXPECT_EQ(moneyfmt::DayBefore(bad), u"");
    EXPECT_EQ(moneyfmt::HourMinute(bad), u"");
  }
}

// ---- Windows ----------------------------------------------------------------------------

class RoomMoneyWinTest : public RoomTest {
 protected:
  void TearDown() override {
    // The peer is a member of this class and would otherwise live until the fixture's destructor,
    // after the base has already torn down its part.
    peer.reset();
    RoomTest::TearDown();
  }
  // A room on 127.0.0.<host> with the own balances and a rate of 0.5 gold
  // per unit (setting 130).
  void Enter(int host, double money, double gold, double score) {
    Open();
    const std::span<Byte> img(Common->DbConfig);
    // One entry: the count at the start of the table, then the id at +4 and its value at +8.
    dbconfig::PutU32(img, dbconfig::kSettings.Offset, 1);
    dbconfig::PutU32(img, dbconfig::kSettings.Offset + 4, 130);
    dbconfig::PutF32(img, dbconfig::kSettings.Offset + 8, 0.5f);
    peer = RoomServer(host);
    EnterAndSettle(*peer, host);
    TUserMng& users = Room().Tables().Users;
    users.SetUserMoney(kUser, money);
    users.SetUserGold(kUser, gold);
    users.SetUserScore(kUser, score);
    users.Add(User(kOther, "甲"));
    users.Add(User(kOther2, "乙"));
  }
  // The requests of a command the peer received, each with its errors.
  std::vector<std::string> Requests(Cardinal cmd) { return peer->Find({"RECV {\"cmd\": " + std::to_string(cmd)}); }
  // The count n runs from the start of the test, so a caller waiting for its second request passes
  // 2, not 1.
  bool WaitRequests(Cardinal cmd, std::size_t n) {
    return Pump([&] { return Requests(cmd).size() >= n; });
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> r;
    for (const auto& t : Boxes()) r.push_back(Text(t));
    return r;
  }
  // Clicks a menu item of the data module.
  static void Menu(const char16_t* name) {
    // The handler is called directly, without opening the menu. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    plat::MenuItem* i = dm->FindItem(name);
    ASSERT_NE(i, nullptr);
    ASSERT_TRUE(i->OnClick);
    i->OnClick(i);
  }
  // Lets the network settle so that nothing more arrives unseen.
  void Settle() { manualpump::PumpFor(300); }

  std::unique_ptr<TNetPeer> peer;
};

TEST_F(RoomMoneyWinTest, ExchangeRefusesWhatIsNotAnAmountAboveItsFloorAndSendsTheRest) {
  // Both balances lie above the floors tested below: 100 for mode 0 and 300000000 for mode 1.
  Enter(211, 1234.56, 3e8 + 5, 0);
  Skin().B_Money2Money->Click();
  TfrmMoney2MoneyForm& w = *Room().Money2MoneyForm();
  TMoney2MoneyFormSkinMng& s = w.Skin();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(Text(s.T_Money->Text()), "当前可用澜石币");
  EXPECT_EQ(Text(s.T_Hint->Text()), "兑换比例：100澜石币=50金币");
  // The label drops the fraction instead of rounding, which would give 1235; B_All below still
  // fills in the full 1234.56.
  EXPECT_EQ(Text(s.L_Money->Text()), "1234");
  EXPECT_EQ(Text(w.Amount().Text()), "0");
  s.B_All->Click();
  EXPECT_EQ(Text(w.Amount().Text()), "1234.56");
  struct Case {
    Integer mode;
    const char16_t* typed;
    const char* box;  // nullptr: sent
  };
  // Zero, negatives and unreadable texts get the "above zero" message, even -100, which is also
  // below the floor; only a positive amount under the floor gets the floor message. 299999999 is
  // one short, while amounts exactly on the floor are sent.
  const Case cases[] = {
      {0, u"99", "100澜石币起兑"},  {0, u"0", "所填值必须大于0"},     {0, u"-100", "所填值必须大于0"},
      {0, u"nan", "所填值必须大于0"}, {0, u"inf", "所填值必须大于0"}, {0, u"1e999", "所填值必须大于0"},
      {0, u"abc", "所填值必须大于0"}, {1, u"299999999", "3亿金币起兑"}, {0, u"100", nullptr},
      {1, u"300000000", nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.typed));
    // BoxTexts returns everything recorded since the last reset, and each case compares the whole
    // list.
    plat::HeadlessDialogBackend().Reset();
    // Every case starts again in mode 0, so only the mode 1 cases need the click. ShowPart then
    // brings the window back after a case that sent and closed it.
    w.Refresh(0);
    if (c.mode == 1) s.C_Mode1->Click();
    w.ShowPart();
    EXPECT_EQ(w.Mode(), c.mode);
    w.Amount().SetText(c.typed);
    s.B_Ok->Click();
    if (c.box) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
      EXPECT_TRUE(w.Visible());
    } else {
      EXPECT_TRUE(BoxTexts().empty());
      EXPECT_FALSE(w.Visible()) << "sending closes the window";
      ++sent;
      ASSERT_TRUE(WaitRequests(20116, sent));
    }
  }
  // WaitRequests only proves that at least two requests came. The pause gives one sent by a
  // refused case time to arrive, so that the exact count below means something.
  Settle();
  const auto r = Requests(20116);
  ASSERT_EQ(r.size(), 2u) << "only the two accepted amounts were sent";
  EXPECT_NE(r[0].find("\"amount\": 100.0"), std::string::npos) << r[0];
  EXPECT_NE(r[0].find("\"mode\": 0"), std::string::npos) << r[0];
  EXPECT_NE(r[1].find("\"amount\": 300000000.0"), std::string::npos) << r[1];
  EXPECT_NE(r[1].find("\"mode\": 1"), std::string::npos) << r[1];
  for (const auto& l : r) EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
  // Mode 1 shows the gold and its own texts; B_All fills in the gold.
  w.Refresh(0);
  s.C_Mode1->Click();
  EXPECT_EQ(Text(s.T_Money->Text()), "当前可用金币");
  EXPECT_EQ(Text(s.T_Hint->Text()), "兑换比例：50金币=100澜石币");
  EXPECT_EQ(Text(s.L_Money->Text()), "300000005");
  s.B_All->Click();
  EXPECT_EQ(Text(w.Amount().Text()), "300000005");
  s.B_Cancel->Click();
  EXPECT_FALSE(w.Visible());
}

TEST_F(RoomMoneyWinTest, PointsExchangeSendsOnlyANumberAboveZero) {
  Enter(212, 0, 0, 777.5);
  Skin().B_Score2Money->Click();
  TfrmScore2MoneyForm& w = *Room().Score2MoneyForm();
  EXPECT_EQ(Text(w.Skin().L_Score->Text()), "777.5");
  // The field starts out with the whole balance, fraction included, unlike the currency exchange,
  // which starts at 0.
  EXPECT_EQ(Text(w.Amount().Text()), "777.5");
  for (const char16_t* bad : {u"0", u"nan", u"inf", u"1e999", u"-1", u""}) {
    plat::HeadlessDialogBackend().Reset();
    w.Amount().SetText(bad);
    w.Skin().B_Ok->Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"所填值必须大于0"}) << Text(bad);
  }
  // A valid amount is typed first, so that B_All has to replace a text and not just fill an empty
  // field.
  w.Amount().SetText(u"12");
  w.Skin().B_All->Click();
  EXPECT_EQ(Text(w.Amount().Text()), "777.5");
  w.Skin().B_Ok->Click();
  EXPECT_FALSE(w.Visible());
  ASSERT_TRUE(WaitRequests(20103, 1));
  Settle();
  const auto r = Requests(20103);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("\"amount\": 777.5"), std::string::npos) << r[0];
  EXPECT_NE(r[0].find("\"errors\": []"), std::string::npos) << r[0];
}

TEST_F(RoomMoneyWinTest, TransferGoesToTheUserShownAtRefreshAndRefusesNonAmounts) {
  Enter(213, 500.25, 0, 0);
  // Set before the menu click, because the window takes its user from the selection as it opens.
  Common->SelUserID = kOther;
  Menu(u"N_TransMoney");
  TfrmTransMoneyForm* w = TransMoneyWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(Text(w->Skin().L_dUserID->Text()), "20000");
  EXPECT_EQ(Text(w->Skin().L_Money->Text()), "500.25");
  // The selection moves on while the window is open: the money still goes
  // to the user it shows.
  Common->SelUserID = kOther2;
  for (const char16_t* bad : {u"0", u"-3", u"nan", u"inf", u"1e999", u"x"}) {
    plat::HeadlessDialogBackend().Reset();
    w->Amount().SetText(bad);
    w->Skin().B_Ok->Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"所填值必须大于0"}) << Text(bad);
  }
  w->Skin().B_All->Click();
  EXPECT_EQ(Text(w->Amount().Text()), "500.25");
  w->Amount().SetText(u"88.5");
  w->Skin().B_Ok->Click();
  EXPECT_FALSE(w->Visible());
  ASSERT_TRUE(WaitRequests(20114, 1));
  // Opened again for the other user, after the balance changed: both renewed.
  Room().Tables().Users.SetUserMoney(kUser, 411.75);
  Menu(u"N_TransMoney");
  EXPECT_EQ(TransMoneyWindow(), w) << "one window, reused";
  EXPECT_EQ(Text(w->Skin().L_dUserID->Text()), "20001");
  EXPECT_EQ(Text(w->Skin().L_Money->Text()), "411.75");
  w->Amount().SetText(u"1");
  w->Skin().B_Ok->Click();
  ASSERT_TRUE(WaitRequests(20114, 2));
  Settle();
  const auto r = Requests(20114);
  ASSERT_EQ(r.size(), 2u);
  // The first request names 20000 although 20001 was already selected when it was sent.
  EXPECT_NE(r[0].find("\"target\": 20000"), std::string::npos) << r[0];
  EXPECT_NE(r[0].find("\"amount\": 88.5"), std::string::npos) << r[0];
  EXPECT_NE(r[1].find("\"target\": 20001"), std::string::npos) << r[1];
  for (const auto& l : r) EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
}

// The wage offer: the sums, the hours and the state.
std::vector<Byte> Offer(Cardinal state, float all = 1000.5f, float today = 2.5f, std::size_t size = 45) {
  Pk p(46004, size);
  // The last field takes bytes 41 to 44, so a shorter packet has no room for it and goes out
  // without any fields. A longer one is filled as usual and only has bytes to spare.
  if (size < 45) return p;
  // On the sheet, the sums at 17, 21, 25 and 33 appear in L_aSumMoney, L_ySumMoney, L_tSumMoney
  // and L_tMoney, and the hours at 29 and 37 in L_yOnlineTime and L_tOnlineTime.
  return p.F32(17, all).F32(21, 0.5f).F32(25, today).U32(29, 7).F32(33, 1.5f).U32(37, 3).U32(41, state);
}

TEST_F(RoomMoneyWinTest, TheWageSheetShowsTheOfferAndCollectsTheWage) {
  Enter(214, 0, 0, 0);
  // The day before 1 March 2024.
  plat::DateTimeParts d;
  d.year = 2024, d.month = 3, d.day = 1, d.hour = 10;
  // The clock is set before any offer is dispatched, since the sheet's date text depends on the
  // current day.
  plat::UseVirtualClock(5000, plat::EncodeOleDate(d));
  TRoomSessionPacks& packs = Room().SessionPacks();
  // One byte under and one over the 45 of a real offer: the size must match exactly, or no sheet
  // opens.
  for (std::size_t size : {44u, 46u}) {
    Dispatch(Offer(0, 1, 1, size));
    EXPECT_TRUE(packs.PayForms().empty()) << size;
  }
  struct Case {
    Cardinal state;
    const char* button;
    bool enabled;
  };
  // Only state 1 counts as collected. The hint is visible exactly when the button is enabled.
  const Case cases[] = {{0, "领取工资", true}, {1, "工资已领取", false}, {2, "领取工资", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Dispatch(Offer(c.state));
    ASSERT_FALSE(packs.PayForms().empty());
    // Each accepted offer appends a sheet, so the newest is at the back.
    TfrmPayForm& f = *packs.PayForms().back();
    TPayFormSkinMng& s = f.Skin();
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Text(s.B_Pay->GetText()), c.button);
    EXPECT_EQ(s.B_Pay->Enabled(), c.enabled);
    EXPECT_EQ(s.L_Hint->Visible(), c.enabled);
    // Halves to even: 1000.5 -> 1000, 0.5 -> 0, 2.5 -> 2, 1.5 -> 2.
    EXPECT_EQ(Text(s.L_aSumMoney->Text()), "1000");
    EXPECT_EQ(Text(s.L_ySumMoney->Text()), "0");
    EXPECT_EQ(Text(s.L_tSumMoney->Text()), "2");
    EXPECT_EQ(Text(s.L_tMoney->Text()), "2");
    EXPECT_EQ(Text(s.L_yOnlineTime->Text()), "7小时");
    EXPECT_EQ(Text(s.L_tOnlineTime->Text()), "3小时");
    EXPECT_EQ(Text(s.L_Date->Text()), "(2024-02-29)");
    EXPECT_EQ(f.Width(), 488);
    EXPECT_EQ(f.Height(), 281);
    const plat::Rect scr = plat::ScreenRect();
    EXPECT_EQ(f.Left(), scr.Left + (scr.Width() - 488) / 2);
    EXPECT_EQ(f.Top(), scr.Top + (scr.Height() - 281) / 2);
  }
  // Two answers in a row: two windows.
  const std::size_t before = packs.PayForms().size();
  Dispatch(Offer(0));
  EXPECT_EQ(packs.PayForms().size(), before + 1);
  // An offer whose sums are not numbers opens nothing, logged once a field.
  const std::size_t windows = packs.PayForms().size();
  // Two of the sums are bad, at 17 and at 25. Logging each field once gives 2 lines over both
  // dispatches; logging every time would give 4.
  Dispatch(Offer(0, NAN, INFINITY));
  Dispatch(Offer(0, NAN, INFINITY));
  EXPECT_EQ(packs.PayForms().size(), windows);
  int lines = 0;
  for (const auto& l : log.Lines()) lines += l.find("wage offer:") != std::string::npos;
  EXPECT_EQ(lines, 2);
  // Collecting: 46005, and the sheet closes.
  TfrmPayForm& f = *packs.PayForms().back();
  // This sheet came from the state 0 offer dispatched after the cases, so its button is enabled.
  f.Skin().B_Pay->Click();
  EXPECT_FALSE(f.Visible());
  ASSERT_TRUE(WaitRequests(46005, 1));
  EXPECT_NE(Requests(46005)[0].find("\"errors\": []"), std::string::npos);
}

TEST_F(RoomMoneyWinTest, TheManagersMenuAsksForTheOfferAndThePeersAnswerOpensTheSheet) {
  Enter(215, 0, 0, 0);
  peer->Control("{\"push\": \"answer\", \"request\": 46003, \"hex\": \"" + Hex(Offer(0, 321, 4)) + "\"}");
  // The request must not overtake the stored answer, so the test waits until the peer confirms it.
  ASSERT_TRUE(Pump([&] { return !peer->Find({"STORED {\"push\": \"answer\""}).empty(); }));
  // The own user as a fixed manager (room role 4).
  TRoomUserInfo me;
  // The record is read, changed and written back whole, so that its other fields keep their
  // values.
  ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, me));
  me.RoomRole = 4;
  me.MngType = 2;
  Room().Tables().Users.SetUserInfo(me);
  Menu(u"N_Mng_Pay");
  ASSERT_TRUE(WaitRequests(46003, 1));
  TRoomSessionPacks& packs = Room().SessionPacks();
  ASSERT_TRUE(Pump([&] { return !packs.PayForms().empty(); }));
  // 321 and 4 differ from Offer's defaults of 1000.5 and 2.5, which shows that the sheet was
  // filled from the peer's stored answer.
  EXPECT_EQ(Text(packs.PayForms().back()->Skin().L_aSumMoney->Text()), "321");
  EXPECT_EQ(Text(packs.PayForms().back()->Skin().L_tSumMoney->Text()), "4");
}

}  // namespace

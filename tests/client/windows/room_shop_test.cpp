// The car and VIP shop as the chat bar opens it, against the scripted room
// server (tests/peers/room_server.py on 127.0.0.221-229): the offers'
// captions and drawing, the questions before buying, the VIP refusals in
// their order, and the panels of the own car and VIP identity.
#include <cmath>

#include "room_fixture.h"
#include "ufrmCarForm.h"
#include "vg_vcltree.h"

using namespace roomfix;

namespace {

double Date(int y, int m, int d) {
  plat::DateTimeParts p;
  p.year = y, p.month = m, p.day = d;
  return plat::EncodeOleDate(p);
}

TEST(CarShopCaption, PricesInUnitsOfTenThousandOrAHundredMillion) {
  EXPECT_EQ(TfrmCarForm::CarCaption(u"宝马", 150000000), u"宝马(1.5)亿");
  EXPECT_EQ(TfrmCarForm::CarCaption(u"奔驰", 99990000), u"奔驰(9999.0)万");
  EXPECT_EQ(TfrmCarForm::CarCaption(u"小车", 5000), u"小车(0.5)万");
  EXPECT_EQ(TfrmCarForm::CarCaption(u"怪车", NAN), u"怪车");
  EXPECT_EQ(TfrmCarForm::CarCaption(u"怪车", INFINITY), u"怪车");
  EXPECT_EQ(TfrmCarForm::VipCaption(u"皇冠", 150000000), u"皇冠(15000.0)万");
  EXPECT_EQ(TfrmCarForm::VipCaption(u"皇冠", NAN), u"皇冠");
}

class RoomShopTest : public RoomTest {
 protected:
  void TearDown() override {
    peer.reset();
    RoomTest::TearDown();
  }
  // Cars 3 (150,000,000), 4 (99,990,000) and 35; VIP levels 1..10 in order
  // (level n costs n * 10,000) unless told otherwise.
  void WriteShop(const std::vector<Byte>& vipOrder) {
    const std::span<Byte> img(Common->DbConfig);
    auto car = [&](std::size_t slot, Byte id, const char* name, double price) {
      TCarInfo c;
      c.Id = id;
      c.Name.Set(name);
      c.Price = price;
      c.Write(img.subspan(dbconfig::kCars.Offset + 4 + slot * TCarInfo::Size, TCarInfo::Size));
    };
    dbconfig::PutU32(img, dbconfig::kCars.Offset, 3);
    car(0, 3, "宝马", 150000000);
    car(1, 4, "奔驰", 99990000);
    car(2, 35, "无图", 1000);
    dbconfig::PutU32(img, dbconfig::kVips.Offset, static_cast<Cardinal>(vipOrder.size()));
    for (std::size_t i = 0; i < vipOrder.size(); ++i) {
      TVipInfo v;
      v.Id = vipOrder[i];
      v.Name.Set("会员" + std::to_string(vipOrder[i]));
      v.Price = 10000.0 * vipOrder[i];
      v.Write(img.subspan(dbconfig::kVips.Offset + 4 + i * TVipInfo::Size, TVipInfo::Size));
    }
  }
  // The room, then the own record (user type, VIP type, car) and the shop
  // opened by the chat bar's car button.
  void OpenShop(int host, const std::function<void(TRoomUserInfo&)>& own = {},
                std::vector<Byte> vipOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    Open();
    WriteShop(vipOrder);
    peer = RoomServer(host);
    EnterAndSettle(*peer, host);
    TRoomUserInfo me;
    ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, me));
    me.Money = 50000;
    if (own) own(me);
    Room().Tables().Users.SetUserInfo(me);
    Room().Chat().CarClick();
    ASSERT_NE(CarFormWindow(), nullptr);
  }
  TfrmCarForm& Shop() { return *CarFormWindow(); }
  TCarFormSkinMng& S() { return Shop().Skin(); }
  std::string T(TvgText* t) { return t ? Text(t->Text()) : "<none>"; }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> r;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) r.push_back(Text(m.Text));
    return r;
  }
  // An offer drawn into a cell of its own.
  plat::TBitmap32 Draw(TvgVclIconView& list, int id, bool selected) {
    plat::TBitmap32 cell(TfrmCarForm::kItemWidth, TfrmCarForm::kItemHeight);
    TIconViewPaintInfo info;
    info.ID = id;
    info.IsSel = selected;
    for (int i = 0; i < list.ItemCount(); ++i) {
      const TItemData d = list.SlotItem(i / TfrmCarForm::kColumns, i % TfrmCarForm::kColumns);
      if (d.ID == id) {
        info.Text = d.Text;
        break;
      }
    }
    info.Buffer = &cell;
    list.OnV2DrawItem(&list, info);
    return cell;
  }
  static int Count(const plat::TBitmap32& b, const plat::Rect& r, const std::function<bool(std::uint32_t)>& is) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += is(b.PixelS(x, y));
    return n;
  }
  std::vector<std::string> Requests(Cardinal cmd) { return peer->Find({"RECV {\"cmd\": " + std::to_string(cmd)}); }

  std::unique_ptr<TNetPeer> peer;
};

TEST_F(RoomShopTest, OffersListTheTablesAndDrawFramePicturesAndCaption) {
  OpenShop(221);
  EXPECT_TRUE(Shop().Visible());
  TvgVclIconView& cars = *S().List_Car;
  // The window's own painting reaches the lists (a scene-only picture
  // would leave them blank).
  ASSERT_TRUE(Pump([&] { return cars.Tree().CellsDrawn() > 0; }));
  EXPECT_EQ(cars.ItemCount(), 3);
  EXPECT_EQ(cars.GetItemWidth(), 152);
  EXPECT_EQ(cars.GetItemHeight(), 100);
  EXPECT_EQ(S().List_Vip->ItemCount(), 10);
  EXPECT_EQ(cars.SlotItem(0, 0).ID, 3);
  EXPECT_EQ(Text(cars.SlotItem(0, 2).Text), "无图");
  auto white = [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; };
  auto frame = [](std::uint32_t p) { return p == TfrmCarForm::kFrameColor; };
  auto red = [](std::uint32_t p) { return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
  // A selected car: the frame down to row 80, the car's picture and badge,
  // the red caption below.
  const plat::TBitmap32 sel = Draw(cars, 3, true);
  EXPECT_TRUE(frame(sel.PixelS(0, 40)));
  EXPECT_TRUE(frame(sel.PixelS(151, 40)));
  EXPECT_TRUE(frame(sel.PixelS(75, 0)));
  EXPECT_TRUE(frame(sel.PixelS(75, 80)));
  EXPECT_FALSE(frame(sel.PixelS(0, 90))) << "the frame ends at row 81";
  ASSERT_NE(Shop().Cached(3, 0), nullptr);
  EXPECT_GT(Count(sel, {32, 20, 150, 80}, [&](std::uint32_t p) { return !white(p); }), 1000) << "the car";
  EXPECT_GT(Count(sel, {1, 1, 31, 31}, [&](std::uint32_t p) { return !white(p); }), 100) << "its badge";
  EXPECT_GT(Count(sel, {0, 85, 152, 100}, red), 20) << "the caption";
  // Unselected: no frame. The pictures, stretched ahead on helper threads,
  // give the pixels of the cached pictures stretched in the drawing.
  const plat::TBitmap32 plain = Draw(cars, 3, false);
  EXPECT_TRUE(white(plain.PixelS(0, 40)));
  plat::TBitmap32 want(TfrmCarForm::kItemWidth, TfrmCarForm::kItemHeight);
  want.Clear(0xFFFFFFFFu);
  want.Draw(TfrmCarForm::kPictureRect, Shop().Cached(3, 0)->BoundsRect(), *Shop().Cached(3, 0));
  ASSERT_NE(Shop().Cached(3, 1), nullptr);
  want.Draw(TfrmCarForm::kBadgeRect, Shop().Cached(3, 1)->BoundsRect(), *Shop().Cached(3, 1));
  const plat::Rect pictures{0, 0, TfrmCarForm::kItemWidth, TfrmCarForm::kCaptionTop};
  EXPECT_EQ(Count(plain, pictures, [](std::uint32_t) { return true; }), pictures.Width() * pictures.Height());
  for (int y = pictures.Top; y < pictures.Bottom; ++y)
    for (int x = pictures.Left; x < pictures.Right; ++x)
      ASSERT_EQ(plain.PixelS(x, y), want.PixelS(x, y)) << x << "," << y;
  // Car 35 is past the car pictures: its cell shows no picture (entry 35
  // would be a VIP level's), only its caption.
  const plat::TBitmap32 none = Draw(cars, 35, false);
  EXPECT_EQ(Count(none, {0, 0, 152, 82}, [&](std::uint32_t p) { return !white(p); }), 0);
  EXPECT_GT(Count(none, {0, 85, 152, 100}, red), 5);
  // A VIP level draws the PNG of its cache entry.
  const plat::TBitmap32 vip = Draw(*S().List_Vip, 2, false);
  EXPECT_GT(Count(vip, {1, 1, 150, 80}, [&](std::uint32_t p) { return !white(p); }), 1000);
  const plat::TBitmap32* vipPng = Shop().Cached(TfrmCarForm::kCarEntries + 2, 1);
  ASSERT_NE(vipPng, nullptr);
  want.Clear(0xFFFFFFFFu);
  want.Draw(TfrmCarForm::kPictureRect, vipPng->BoundsRect(), *vipPng);
  for (int y = pictures.Top; y < pictures.Bottom; ++y)
    for (int x = pictures.Left; x < pictures.Right; ++x) ASSERT_EQ(vip.PixelS(x, y), want.PixelS(x, y)) << x << "," << y;
  // Past the cache: nothing to read there.
  EXPECT_EQ(Shop().Cached(40, 0), nullptr);
  EXPECT_EQ(Shop().Cached(39, 2), nullptr);
}

TEST_F(RoomShopTest, ACarIsBoughtOnlyAfterYes) {
  OpenShop(222);
  plat::HeadlessDialogBackend().QueueNo();
  S().List_Car->OnV2Click(S().List_Car, 3, 0, u"宝马");
  plat::HeadlessDialogBackend().QueueYes();
  S().List_Car->OnV2Click(S().List_Car, 4, 0, u"奔驰");
  S().List_Car->OnV2Click(S().List_Car, 0, 0, u"");  // an empty cell asks nothing
  ASSERT_TRUE(Pump([&] { return !Requests(45011).empty(); }));
  manualpump::PumpFor(300);
  const auto q = plat::HeadlessDialogBackend().Questions();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(Text(q[0].Text), "你确定要购买该座驾？");
  EXPECT_EQ(Text(q[0].Caption), "提示");
  const auto r = Requests(45011);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("\"value\": 4"), std::string::npos) << r[0];
  EXPECT_NE(r[0].find("\"errors\": []"), std::string::npos) << r[0];
}

TEST_F(RoomShopTest, VipRefusalsComeInTheirOrderAndOnlyALowerLevelIsBought) {
  struct Case {
    const char* what;
    Byte userType, vipType;
    double money;
    int level;
    bool answer;  // the question's answer, when asked
    int questions;
    std::vector<std::string> boxes;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"type 57", 57, 0, 50000, 2, true, 0, {"您已经是高级身份！"}, false},
      {"answered No", 2, 0, 50000, 2, false, 1, {}, false},
      {"balance below the price", 2, 0, 19999, 2, true, 1, {"金币不足请充值!"}, false},
      {"the same level", 2, 64, 50000, 2, true, 1, {"请购买不低于您当前会员级别的身份!"}, false},
      {"past the table", 2, 0, 1e9, 11, true, 1, {}, false},
      {"a lower level", 2, 63, 50000, 2, true, 1, {}, true},
  };
  OpenShop(223);
  TUserMng& users = Room().Tables().Users;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::HeadlessDialogBackend().Reset();
    TRoomUserInfo me;
    ASSERT_TRUE(users.GetUser(kUser, me));
    me.UserType = c.userType;
    me.VipType = c.vipType;
    me.Money = c.money;
    users.SetUserInfo(me);
    if (c.answer) plat::HeadlessDialogBackend().QueueYes();
    else plat::HeadlessDialogBackend().QueueNo();
    const std::size_t before = Requests(45031).size();
    S().List_Vip->OnV2Click(S().List_Vip, c.level, 0, u"");
    if (c.sent) ASSERT_TRUE(Pump([&] { return Requests(45031).size() > before; }));
    else manualpump::PumpFor(200);
    EXPECT_EQ(static_cast<int>(plat::HeadlessDialogBackend().Questions().size()), c.questions);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Requests(45031).size(), before + (c.sent ? 1 : 0));
  }
  const auto r = Requests(45031);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("\"value\": 2"), std::string::npos) << r[0];
  bool logged = false;
  for (const auto& l : log.Lines()) logged |= l.find("car shop: VIP level 11 is past the VIP table") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(RoomShopTest, TheVipPriceIsReadAtPositionNMinusOneOfAShuffledTable) {
  // Level 2 sits at position 4 of this table; position 1 holds level 9
  // (90,000), whose price is the one compared.
  OpenShop(224, [](TRoomUserInfo& me) { me.Money = 50000; }, {5, 9, 1, 10, 2, 3, 4, 6, 7, 8});
  plat::HeadlessDialogBackend().QueueYes();
  S().List_Vip->OnV2Click(S().List_Vip, 2, 0, u"");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"金币不足请充值!"});
}

TEST_F(RoomShopTest, OwnPanelsAtCreationAndAfterRefresh) {
  OpenShop(225, [](TRoomUserInfo& me) {
    me.CarID = 3;
    me.CarDate = Date(2000, 1, 1);
    me.CarDays = 30;
    me.VipType = 64;
    me.VipDate = Date(2024, 5, 6);
    me.VipDays = 12;
  });
  // The opener refreshed both panels after making the shop: by the days.
  EXPECT_EQ(T(S().L_CarName), "宝马");
  EXPECT_EQ(T(S().T_CarStartTime), "2000-1-1");
  EXPECT_EQ(T(S().T_Days), "30");
  EXPECT_EQ(Text(S().Img_Car->v4ResName()), "car\\car3.png");
  EXPECT_EQ(Text(S().Img_CarLogo->v4ResName()), "car\\car3_ico.png");
  EXPECT_EQ(T(S().L_VipName), "会员2");
  EXPECT_EQ(T(S().T_VipStartTime), "2024-5-6");
  EXPECT_EQ(T(S().T_VipDays), "12");
  EXPECT_EQ(Text(S().Img_Vip_Big->v4ResName()), "icon\\u64_big.gif");
  // At creation the default date made it the system's car.
  Shop().InitOwnPanels();
  EXPECT_EQ(T(S().T_CarStartTime), "系统默认车型");
  EXPECT_EQ(T(S().T_Days), "永久");
  // Days -1 after a refresh.
  TUserMng& users = Room().Tables().Users;
  TRoomUserInfo me;
  ASSERT_TRUE(users.GetUser(kUser, me));
  me.CarDate = Date(2023, 7, 8);
  me.CarDays = -1;
  me.VipDays = -1;
  users.SetUserInfo(me);
  Shop().RefreshCar();
  Shop().RefreshVip();
  EXPECT_EQ(T(S().T_CarStartTime), "系统默认车型");
  EXPECT_EQ(T(S().T_Days), "永久");
  EXPECT_EQ(T(S().T_VipStartTime), "自动升降级");
  EXPECT_EQ(T(S().T_VipDays), "无");
  // No car, no VIP.
  me.CarID = 0;
  me.VipType = 0;
  users.SetUserInfo(me);
  Shop().RefreshCar();
  Shop().RefreshVip();
  EXPECT_EQ(T(S().L_CarName), "没有");
  EXPECT_FALSE(S().Img_Car->Visible());
  EXPECT_FALSE(S().Img_CarLogo->Visible());
  EXPECT_EQ(T(S().T_CarStartTime), "无");
  EXPECT_EQ(T(S().L_VipName), "没有");
  EXPECT_FALSE(S().Img_Vip_Big->Visible());
  // An unknown car leaves its panel alone and the VIP panel still fills.
  me.CarID = 99;
  me.VipType = 65;
  me.VipDate = Date(2020, 2, 3);
  me.VipDays = 4;
  users.SetUserInfo(me);
  Shop().InitOwnPanels();
  EXPECT_EQ(T(S().L_CarName), "没有");
  EXPECT_EQ(T(S().L_VipName), "会员3");
  EXPECT_EQ(T(S().T_VipStartTime), "2020-2-3");
  // A date off the calendar shows nothing.
  me.CarID = 4;
  me.CarDate = NAN;
  me.CarDays = 3;
  users.SetUserInfo(me);
  Shop().RefreshCar();
  EXPECT_EQ(T(S().T_CarStartTime), "");
  EXPECT_EQ(T(S().T_Days), "3");
  // B_Close hides the shop; the next click shows the same one.
  TfrmCarForm* first = CarFormWindow();
  S().B_Close->Click();
  EXPECT_FALSE(Shop().Visible());
  Room().Chat().CarClick();
  EXPECT_EQ(CarFormWindow(), first);
  EXPECT_TRUE(Shop().Visible());
}

TEST_F(RoomShopTest, ACarAnswerRefreshesTheOpenShopsCarPanel) {
  OpenShop(226, [](TRoomUserInfo& me) { me.CarID = 0; });
  EXPECT_EQ(T(S().L_CarName), "没有");
  // The car bought (45012 of 25 bytes: user at 12, result 0 at 16, the car
  // at 17); the chat bar dates it today for 31 days.
  std::vector<Byte> p = Packet(45012, 25);
  PutU32(p, 12, kUser);
  p[17] = 4;
  Dispatch(p);
  EXPECT_EQ(T(S().L_CarName), "奔驰");
  EXPECT_EQ(Text(S().Img_Car->v4ResName()), "car\\car4.png");
  EXPECT_EQ(T(S().T_Days), "31");
}

}  // namespace

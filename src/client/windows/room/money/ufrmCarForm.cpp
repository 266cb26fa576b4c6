/*
 * Shows the car and VIP offers on two pages beside the user's own car and VIP state, and sends
 * purchases to the room server. The constructor sets up the read-ahead of the cached pictures,
 * loads the skin and fills both lists from the room's tables. DrawOffer paints each cell with
 * pictures that Drawn and Cached take from the read-ahead; CarClick and VipClick ask before they
 * send. FillCar and FillVip write the own panels, at creation and again on each refresh. The
 * registered openers share one window, which is made on first use.
 */
#include "ufrmCarForm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "dialogs.h"
#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uMoneyFormat.h"
#include "uMoneyRoom.h"
#include "uPollex3_Intf.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_vcltree.h"

namespace {

// User types that VipClick turns away with a message before it asks anything.
constexpr Byte kHighTypes[] = {56, 57, 58};
constexpr Integer kVipTableFirst = 60;
// Compared with the output of moneyfmt::ShortDate, so it must be written without leading zeros;
// 2000-01-01 would never match.
constexpr const char16_t* kDefaultDate = u"2000-1-1";

// Helpers reading the picture cache ahead of the first drawing.
constexpr unsigned kAheadHelpers = 4;

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

// This and the next two helpers skip an object the skin lacks, so FillCar and FillVip need no null
// tests.
void Set(TvgText* t, const UnicodeString& s) {
  if (t) t->SetText(s);
}

// Shows the object again, since HideObj may have hidden it while the user had no car or VIP.
void Picture(TvgImage4* i, const UnicodeString& Res) {
  if (!i) return;
  i->Setv4ResName(Res);
  i->SetVisible(true);
}

void HideObj(TvgVisualObject* o) {
  if (o) o->SetVisible(false);
}

// Holds the one window the openers share: null before the first opening and again after
// UnregisterCarFormOpeners.
std::unique_ptr<TfrmCarForm>& Window() {
  static std::unique_ptr<TfrmCarForm> w;
  return w;
}

// The first records of a table: its count, at most its slots.
template <class Rec>
std::span<const Rec> Records(const TDbTable<Rec>& T) {
  // Asking first() for more than the span holds is undefined behaviour, so the count is limited to
  // the slots.
  return T.Slots().first(std::min<std::size_t>(T.Count(), T.Slots().size()));
}

}  // namespace

// FTables has to be initialised before FAhead, because MakeReadAhead takes the application path
// from it.
TfrmCarForm::TfrmCarForm(plat::Form* Owner, const TRoomTables& Tables)
    : TRoomPartForm("TfrmCarForm", Owner, u"座驾商城", 700, 470),
      FTables(Tables),
      FAhead(MakeReadAhead()) {
  FSkin = std::make_unique<TCarFormSkinMng>(nullptr);
  FSkin->LoadCarSkin(*this);
  TCarFormSkinMng& s = *FSkin;
  // The offer lists are drawn by the window beside its scene: the form
  // shows its controls, not the scene's picture alone.
  FSkin->SetTransparency(false);
  SetLayered(false);
  DialogSkinCreated(this, s, s.bg);
  // Closing only hides the window; the object stays in Window() for the next opening.
  s.B_Close->OnClick = [this](TvgObject*) { TRoomPartForm::Hide(); };
  // The pages follow their tabs.
  s.tab_car->OnClick = [this](TvgObject*) { ShowPage(true); };
  s.tab_Vip->OnClick = [this](TvgObject*) { ShowPage(false); };
  FillList(*s.List_Car, true);
  FillList(*s.List_Vip, false);
  GetWindow().SetTaskbarEntry(false);
  InitOwnPanels();
  ShowPage(true);
  CentreOnScreen(*this);
}

TfrmCarForm::~TfrmCarForm() {
  if (FSkin) {
    // The handlers capture this, so they are removed before the teardown; a late paint or click
    // then cannot reach a window being destroyed.
    FSkin->List_Car->OnV2DrawItem = nullptr;
    FSkin->List_Vip->OnV2DrawItem = nullptr;
    FSkin->List_Car->OnV2Click = nullptr;
    FSkin->List_Vip->OnV2Click = nullptr;
    DialogSkinDestroying(FSkin->bg);
  }
  FSkin.reset();
}

void TfrmCarForm::ShowPage(bool Cars) {
  TCarFormSkinMng& s = *FSkin;
  if (s.p_car) s.p_car->SetVisible(Cars);
  if (s.p_Vip) s.p_Vip->SetVisible(!Cars);
  if (auto* o = s.FindObj("List_Car", false)) o->SetVisible(Cars);
  if (auto* o = s.FindObj("List_Vip", false)) o->SetVisible(!Cars);
}

UnicodeString TfrmCarForm::CacheFile(std::size_t Entry, int Which) {
  if (Entry < kCarEntries)
    return u"car\\car" + Dec(static_cast<long long>(Entry)) + (Which == 0 ? u".png" : u"_ico.png");
  const long long level = static_cast<long long>(Entry - kCarEntries) + kFirstVipType;
  return u"icon\\u" + Dec(level) + (Which == 0 ? u"_big.gif" : u"_big.png");
}

// The gif of a VIP level (Which 0) is not drawn in the cells. Its empty rectangle tells
// ReadCachePicture to make no stretched copy.
plat::Rect TfrmCarForm::DrawnRect(std::size_t Entry, int Which) {
  if (Entry < kCarEntries) return Which == 0 ? kPictureRect : kBadgeRect;
  return Which == 1 ? kPictureRect : plat::Rect{};
}

// Puts the car pictures first, then the VIP pictures the cells draw, then the VIP gifs. Car 3 has
// jobs 6 and 7; with 30 car entries, VIP level 2 has its png at 60 + 2 = 62 and its gif
// kVipEntries later. MakeReadAhead and Cached must both use this mapping, or a cell would get
// another offer's picture.
std::size_t TfrmCarForm::AheadIndex(std::size_t Entry, int Which) {
  const auto w = static_cast<std::size_t>(Which);
  if (Entry < kCarEntries) return Entry * 2 + w;
  return kCarEntries * 2 + (w == 1 ? 0 : kVipEntries) + (Entry - kCarEntries);
}

// Runs as a read-ahead job, so it works on its arguments alone and touches no window state.
TfrmCarForm::TCachePicture TfrmCarForm::ReadCachePicture(const std::string& File, const plat::Rect& DrawnAt) {
  TCachePicture p;
  const Utf8String real = plat::ResolvePath(File);
  std::vector<Byte> bytes;
  std::error_code ec;
  // A missing or unreadable file leaves the entry empty.
  if (!std::filesystem::is_regular_file(real, ec) || !plat::ReadFileBytes(real, bytes) ||
      !plat::DecodePicture(bytes, p.Read).Ok)
    return {};
  // Without a target rectangle, or if the resize fails, only the picture as read is returned and
  // Drawn stays empty.
  if (DrawnAt.IsEmpty()) return p;
  const plat::Rect to{0, 0, DrawnAt.Width(), DrawnAt.Height()};
  if (!p.Drawn.Resize(to.Right, to.Bottom)) return p;
  plat::StretchDraw(p.Drawn, to, to, p.Read, {0, 0, p.Read.Width, p.Read.Height},
                    {plat::DrawMode::Opaque, 255, plat::StretchFilter::Linear});
  return p;
}

// Paths and rectangles are worked out here and moved into the job function, so the helpers need
// neither FTables nor the window.
std::unique_ptr<plat::WorkAhead<TfrmCarForm::TCachePicture>> TfrmCarForm::MakeReadAhead() const {
  struct TJob {
    std::string File;
    plat::Rect DrawnAt;
  };
  std::vector<TJob> jobs(kCacheEntries * 2);
  for (std::size_t e = 0; e < kCacheEntries; ++e)
    for (int w = 0; w < 2; ++w)
      jobs[AheadIndex(e, w)] = {FTables.Session.AppPath + plat::ToUtf8(CacheFile(e, w)), DrawnRect(e, w)};
  // Taken beforehand because the lambda moves jobs away, and the order in which the call's
  // arguments are evaluated is not fixed.
  const std::size_t count = jobs.size();
  return std::make_unique<plat::WorkAhead<TCachePicture>>(
      count, [jobs = std::move(jobs)](std::size_t i) { return ReadCachePicture(jobs[i].File, jobs[i].DrawnAt); },
      kAheadHelpers);
}

const plat::TBitmap32* TfrmCarForm::Cached(std::size_t Entry, int Which) const {
  if (Entry >= kCacheEntries || Which < 0 || Which > 1) return nullptr;
  const auto w = static_cast<std::size_t>(Which);
  plat::TBitmap32& b = FCache[Entry][w];
  if (!FCacheRead[Entry][w]) {
    // Set before the result is looked at, so a missing picture is remembered as empty and each job
    // is taken only once.
    FCacheRead[Entry][w] = true;
    TCachePicture p = FAhead->Take(AheadIndex(Entry, Which));
    if (!p.Read.Empty()) {
      // Only the base part is moved in, so the draw mode and filter are set on the target
      // afterwards.
      static_cast<plat::Bitmap32&>(b) = std::move(p.Read);
      b.SetDrawMode(plat::DrawMode::Blend);
      b.SetStretchFilter(plat::StretchFilter::Linear);
    }
    plat::TBitmap32& d = FDrawn[Entry][w];
    if (!p.Drawn.Empty()) {
      static_cast<plat::Bitmap32&>(d) = std::move(p.Drawn);
      d.SetDrawMode(plat::DrawMode::Blend);
    }
  }
  return b.Empty() ? nullptr : &b;
}

const plat::TBitmap32* TfrmCarForm::Drawn(std::size_t Entry, int Which) const {
  // Has to come first: Cached checks the indices and fills FDrawn on the first request.
  if (!Cached(Entry, Which)) return nullptr;
  const plat::TBitmap32& d = FDrawn[static_cast<std::size_t>(Entry)][static_cast<std::size_t>(Which)];
  return d.Empty() ? nullptr : &d;
}

void TfrmCarForm::FillList(TvgVclIconView& List, bool Cars) {
  List.OnV2DrawItem = [this, Cars](TvgVclIconView*, const TIconViewPaintInfo& Info) { DrawOffer(Cars, Info); };
  List.OnV2Click = [this, Cars, &List](TvgVclIconView*, int ID, int, const UnicodeString&) {
    // The chosen offer shows its frame while the question is open (the list
    // repaints on its own only once the click is handled).
    List.Tree().InvalidateAll();
    if (Cars) CarClick(ID);
    else VipClick(ID);
  };
  // The rows are built anew from the tables, each with its record's Id, by which the drawing and
  // click handlers know the offer.
  List.Clear();
  List.SetItemWidth(kItemWidth);
  List.SetItemHeight(kItemHeight);
  List.SetColumnCount(kColumns);
  List.SetCursorShape(plat::Cursor::Hand);
  if (Cars) {
    for (const TCarInfo& c : Records(FTables.Cars.Table()))
      List.Add(c.Id, 0, plat::FromUtf8(c.Name.view()), TvItemHint(UnicodeString()));
  } else {
    for (const TVipInfo& v : Records(FTables.Vips.Table()))
      List.Add(v.Id, 0, plat::FromUtf8(v.Name.view()), TvItemHint(UnicodeString()));
  }
  List.Tree().InvalidateAll();
}

// From 100000000 up the price is written in 亿 (100000000), below that in 万 (10000), with one
// decimal: 250000000 gives (2.5)亿 and 15000 gives (1.5)万. A price that is not finite leaves the
// bare name.
UnicodeString TfrmCarForm::CarCaption(const UnicodeString& Name, double Price) {
  if (!std::isfinite(Price)) return Name;
  if (Price >= 100000000) return Name + u"(" + moneyfmt::Fixed(Price / 100000000, 1) + u")亿";
  return Name + u"(" + moneyfmt::Fixed(Price / 10000, 1) + u")万";
}

// Stays with 万 at any size, so 250000000 gives (25000.0)万.
UnicodeString TfrmCarForm::VipCaption(const UnicodeString& Name, double Price) {
  if (!std::isfinite(Price)) return Name;
  return Name + u"(" + moneyfmt::Fixed(Price / 10000, 1) + u")万";
}

void TfrmCarForm::DrawOffer(bool Cars, const TIconViewPaintInfo& Info) {
  if (!Info.Buffer) return;
  plat::TBitmap32& cell = *Info.Buffer;
  cell.Clear(0xFFFFFFFFu);
  // The cell is already cleared to white, so one without an offer stays blank.
  if (Info.ID <= 0) return;
  if (Info.IsSel) cell.FrameRect({0, 0, cell.Width, 81}, kFrameColor);
  // The pictures come stretched to their rectangles (the linear stretch of
  // the cached picture, blended here one to one).
  double price = 0;
  if (Cars) {
    // Cars use the first 30 entries only; the rest are the VIP levels'.
    const auto id = static_cast<std::size_t>(Info.ID);
    // ID is positive here, so the cast cannot wrap. A car beyond the picture entries still gets
    // its caption and price.
    if (id < kCarEntries) {
      if (const plat::TBitmap32* b = Drawn(id, 0)) cell.Draw(kPictureRect.Left, kPictureRect.Top, *b);
      if (const plat::TBitmap32* b = Drawn(id, 1)) cell.Draw(kBadgeRect.Left, kBadgeRect.Top, *b);
    }
    price = FTables.Cars.GetCarPrice(static_cast<Cardinal>(Info.ID));
  } else {
    const auto id = static_cast<std::size_t>(Info.ID);
    // VIP pictures follow the cars' in the cache, so level 2 is entry kCarEntries + 2; the bound
    // keeps the index inside the VIP part.
    if (id < kVipEntries)
      if (const plat::TBitmap32* b = Drawn(kCarEntries + id, 1)) cell.Draw(kPictureRect.Left, kPictureRect.Top, *b);
    price = FTables.Vips.GetVipPrice(static_cast<Cardinal>(Info.ID));
  }
  const UnicodeString caption = Cars ? CarCaption(Info.Text, price) : VipCaption(Info.Text, price);
  cell.Font().Name = u"宋体";
  cell.Font().Size = 10;
  cell.Font().Bold = true;
  cell.Font().Color = kCaptionColor;
  const plat::TextSize size = cell.TextExtent(caption);
  // Centred: a text 80 wide in a cell 120 wide starts at 20.
  cell.Textout((cell.Width - size.Width) / 2, kCaptionTop, caption);
}

void TfrmCarForm::CarClick(Integer ID) {
  if (ID <= 0) return;
  plat::QuestionRequest q;
  q.Caption = kAskCaption;
  q.Text = kAskCar;
  q.DefaultYes = true;
  if (!plat::Dialogs().AskYesNo(q)) return;
  // The network client is looked up after the question, because the room may have gone while it
  // was open.
  if (TRoom3NetMng* net = moneyroom::Net()) net->SendBuyCar(static_cast<Cardinal>(ID));
}

// The tests run in a fixed order: user known, user type, level, the question, table, balance, and
// last the present level. The first that fails ends the purchase, and only a level above the
// present one is sent.
void TfrmCarForm::VipClick(Integer N) {
  TRoomUserInfo me;
  if (!FTables.Users.GetUser(FTables.Session.UserID, me)) return;
  if (std::find(std::begin(kHighTypes), std::end(kHighTypes), me.UserType) != std::end(kHighTypes)) {
    sFunc.ShowInfoBox(kAlreadyHigh);
    return;
  }
  if (N <= 0) return;
  plat::QuestionRequest q;
  q.Caption = kAskCaption;
  q.Text = kAskVip;
  q.DefaultYes = true;
  if (!plat::Dialogs().AskYesNo(q)) return;
  // The price is that of the record at position N - 1, which is the
  // clicked level while the server keeps the table in order.
  const auto vips = FTables.Vips.Table();
  // Level 1 is record 0. N is at least 1 here, so the subtraction cannot wrap.
  const std::size_t at = static_cast<std::size_t>(N) - 1;
  if (at >= std::min<std::size_t>(vips.Count(), vips.Slots().size())) {
    plat::LogLine("car shop: VIP level " + std::to_string(N) + " is past the VIP table, nothing bought");
    return;
  }
  // The balance is read after the question, so a change while it was open is taken into account.
  if (FTables.Users.GetUserMoney(FTables.Session.UserID) < vips.Slots()[at].Price) {
    v4Func.ShowMessageBox(kNoMoney);
    return;
  }
  // VipType holds the level plus kFirstVipType: a user at level 3 can buy level 4, but gets the
  // message for level 3 and below.
  if (me.VipType < N + kFirstVipType) {
    if (TRoom3NetMng* net = moneyroom::Net()) net->SendBuyVip(static_cast<Cardinal>(N));
  } else {
    v4Func.ShowMessageBox(kNotLower);
  }
}

// Returns false, with the panel untouched, when the user or his car is not in the tables. ByDays
// selects how the default car is recognised: by CarDays of -1 on a refresh, by the start date
// 2000-1-1 at creation. Its texts then replace the date and days just written.
bool TfrmCarForm::FillCar(bool ByDays) {
  TRoomUserInfo me;
  if (!FTables.Users.GetUser(FTables.Session.UserID, me)) return false;
  TCarFormSkinMng& s = *FSkin;
  if (me.CarID == 0) {
    Set(s.L_CarName, u"没有");
    HideObj(s.Img_CarLogo);
    HideObj(s.Img_Car);
    Set(s.T_CarStartTime, u"无");
    Set(s.T_Days, u"无");
    return true;
  }
  TCarInfo car;
  if (!FTables.Cars.GetCar(me.CarID, car)) return false;
  Set(s.L_CarName, plat::FromUtf8(car.Name.view()));
  Picture(s.Img_CarLogo, u"car\\car" + Dec(car.Id) + u"_ico.png");
  Picture(s.Img_Car, u"car\\car" + Dec(car.Id) + u".png");
  const UnicodeString date = moneyfmt::ShortDate(me.CarDate);
  Set(s.T_CarStartTime, date);
  Set(s.T_Days, Dec(me.CarDays));
  if (ByDays ? me.CarDays == -1 : date == kDefaultDate) {
    Set(s.T_CarStartTime, u"系统默认车型");
    Set(s.T_Days, u"永久");
  }
  return true;
}

// The two occasions use different rules. At creation a VipType below 60 shows as none and the
// start date 2000-1-1 marks the automatic level; on a refresh only VipType 0 shows as none and
// VipDays of -1 is the mark.
void TfrmCarForm::FillVip(bool AtCreation) {
  TRoomUserInfo me;
  if (!FTables.Users.GetUser(FTables.Session.UserID, me)) return;
  TCarFormSkinMng& s = *FSkin;
  if (AtCreation ? me.VipType < kVipTableFirst : me.VipType == 0) {
    Set(s.L_VipName, u"没有");
    HideObj(s.Img_Vip_Big);
    Set(s.T_VipStartTime, u"无");
    Set(s.T_VipDays, u"无");
    return;
  }
  TVipInfo vip;
  // The lower bound is tested before the subtraction, since a negative result would turn into a
  // huge unsigned level.
  if (me.VipType < kFirstVipType || !FTables.Vips.GetVip(static_cast<Cardinal>(me.VipType - kFirstVipType), vip))
    return;
  Set(s.L_VipName, plat::FromUtf8(vip.Name.view()));
  Picture(s.Img_Vip_Big, u"icon\\u" + Dec(vip.Id + kFirstVipType) + u"_big.gif");
  const UnicodeString date = moneyfmt::ShortDate(me.VipDate);
  Set(s.T_VipStartTime, date);
  Set(s.T_VipDays, Dec(me.VipDays));
  if (AtCreation && date == kDefaultDate) {
    Set(s.T_VipStartTime, u"自动升降级");
    Set(s.T_VipDays, u"自动升降级");
  } else if (!AtCreation && me.VipDays == -1) {
    Set(s.T_VipStartTime, u"自动升降级");
    Set(s.T_VipDays, u"无");
  }
}

void TfrmCarForm::InitOwnPanels() {
  // An unknown car leaves its panel as it is but not the VIP panel.
  FillCar(false);
  FillVip(true);
}

void TfrmCarForm::RefreshCar() {
  Note("RefreshCar");
  FillCar(true);
}

void TfrmCarForm::RefreshVip() {
  Note("RefreshVip");
  FillVip(false);
}

// The opener keeps references to Room and Tables, so UnregisterCarFormOpeners has to run before
// either goes away.
void RegisterCarFormOpeners(plat::Form& Room, const TRoomTables& Tables) {
  TRoomOpenerTable& t = TRoomOpenerTable::Instance();
  t.Register(RoomOpeners::kCarForm, [&Room, &Tables](const TRoomOpenArgs&) {
    std::unique_ptr<TfrmCarForm>& w = Window();
    if (!w) w = std::make_unique<TfrmCarForm>(&Room, Tables);
    // A new window has just filled its panels by the creation rules; the two refreshes then apply
    // their own rules, on the first opening too.
    w->RefreshCar();
    w->RefreshVip();
    w->ShowPart();
    return true;
  });
  t.Register(RoomOpeners::kCarRefresh, [](const TRoomOpenArgs&) {
    // A refresh does not create the window; without one there is nothing to update, and the call
    // still counts as handled.
    if (Window()) Window()->RefreshCar();
    return true;
  });
}

void UnregisterCarFormOpeners() {
  // The openers go first, so that none can make the window again once it is destroyed.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kCarForm);
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kCarRefresh);
  Window().reset();
}

// Null while no window has been made; the caller must not keep the pointer past
// UnregisterCarFormOpeners.
TfrmCarForm* CarFormWindow() { return Window().get(); }

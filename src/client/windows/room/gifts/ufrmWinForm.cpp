/*
 * Turns each lucky broadcast into pages and shows them one after another in a small popup tied to
 * the room window. DoPack hands the packet to AddBonus, which appends altered copies of it to
 * FPages; the page timer then calls ShowNext, which moves FIndex on, and RenderPage fills the skin
 * from that page and queues the hiding. The buttons move the same FIndex. Placing, shaking and
 * dragging all go through Place, which keeps the position relative to the room, so that FollowRoom
 * can repeat it when the room moves.
 */
#include "ufrmWinForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_brush.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "window.h"

namespace {

// Fields of the lucky broadcast (and of a page, its copy).
constexpr std::size_t kGiverAt = 12;
constexpr std::size_t kNickAt = 18;
// The text starts at 19 and the field ends where the gift id begins: 18 + 35 = 53.
constexpr std::size_t kNickField = 35;  // length byte and 34 bytes
constexpr std::size_t kGiftAt = 53;
// An 8-byte double. AddBonus overwrites it, and the multiplier, in every page it stores.
constexpr std::size_t kMoneyAt = 57;
constexpr std::size_t kBigCountAt = 73;
constexpr std::size_t kMultiplierAt = 85;

// The window's shape for a ground of w x h with rounded corners: a row of
// pixels a line for the corners' height, then the middle in one piece.
std::vector<plat::Rect> RoundedShape(int w, int h, double rx, double ry) {
  // An empty list when there is no area or no rounding to cut.
  if (w <= 0 || h <= 0 || rx <= 0 || ry <= 0) return {};
  std::vector<plat::Rect> rows;
  // At most half the height, so the top and bottom rows never overlap.
  const int band = std::min(static_cast<int>(std::ceil(ry)), h / 2);
  for (int y = 0; y < band; ++y) {
    // Measured at the middle of the pixel row. With radii of 8, row 0 has dy = 7.5 / 8 = 0.9375
    // and an inset of 8 - 8 * 0.348 = 5.2, rounded to 5; by row 7 the inset is 0.
    const double dy = (ry - (y + 0.5)) / ry;
    const int in = static_cast<int>(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy))));
    rows.push_back({in, y, w - in, y + 1});
    rows.push_back({in, h - 1 - y, w - in, h - y});
  }
  rows.push_back({0, band, w, h - band});
  return rows;
}

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

UnicodeString General(double v) {
  char buf[64];
  // Up to 15 significant digits without trailing zeros, whatever the locale: 500.0 gives "500",
  // 12.5 gives "12.5".
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return plat::U(std::string(buf, r.ptr));
}

}  // namespace

TfrmWinForm::TfrmWinForm(plat::Form& Room) : TRoomPartForm("TfrmWinForm", &Room, kCaption, 0, 0), FRoom(Room) {
  // With a room of another type FTables stays null, and AddBonus and RenderPage then do nothing.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&Room)) FTables = &room->Tables();
  Init();
}

TfrmWinForm::TfrmWinForm(plat::Form& Room, const TRoomTables& Tables)
    : TRoomPartForm("TfrmWinForm", &Room, kCaption, 0, 0), FRoom(Room), FTables(&Tables) {
  Init();
}

void TfrmWinForm::Init() {
  // Borderless, above the room window, never the focus, no task bar entry.
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetNoActivate(true);
  GetWindow().SetTransientFor(&FRoom.GetWindow());
  FSkin = std::make_unique<TWinFormSkinMng>(nullptr);
  FSkin->LoadWinSkin(*this);
  // Outside the ground's rounded corners is not the popup's: the room shows
  // there, as under the rest of the room's panels.
  if (auto* ground = dynamic_cast<TvgRectangle*>(FSkin->bg))
    GetWindow().SetShape(RoundedShape(Width(), Height(), ground->xRadius(), ground->yRadius()));
  if (dm) dm->AddSkinBg(FSkin->bg);
  FSkin->B_Up->OnClick = [this](TvgObject*) { PrevPage(); };
  FSkin->B_Down->OnClick = [this](TvgObject*) { NextPage(); };
  FSkin->bg->OnMouseDown = [this](TvgObject*, TMouseButton, TShiftState, Single X, Single Y) { DragStart(X, Y); };
  FSkin->bg->OnMouseMove = [this](TvgObject*, TShiftState, Single, Single, Single, Single) { DragMove(); };
  FSkin->bg->OnMouseUp = [this](TvgObject*, TMouseButton, TShiftState, Single, Single) { FDragging = false; };
  FTimer = std::make_unique<TsTimer>();
  // Stays off until AddBonus has a broadcast to show.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kPageMs);
  FTimer->SetOnTimer([this](TsTimer*) { ShowNext(); });
  FShakeTimer = std::make_unique<TsTimer>();
  FShakeTimer->SetEnabled(false);
  FShakeTimer->SetInterval(kShakeStepMs);
  FShakeTimer->SetOnTimer([this](TsTimer*) { ShakeStep(); });
}

TfrmWinForm::~TfrmWinForm() {
  GetWindow().SetTransientFor(nullptr);
  // The timers go before the skin, since their callbacks draw on it.
  FTimer.reset();
  FShakeTimer.reset();
  if (dm && FSkin) dm->RemoveSkinBg(FSkin->bg);
  FSkin.reset();
}

TsTimerEvent* TfrmWinForm::EventMng() const { return FSkin->EventMng(); }

bool TfrmWinForm::PageTimerEnabled() const { return FTimer && FTimer->GetEnabled(); }

// Only the corner is used: the popup keeps the size its skin gave it, and width and height are
// just logged.
void TfrmWinForm::SetRoomBounds(int left, int top, int width, int height) {
  Note("SetRoomBounds " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
       std::to_string(height));
  Place(left, top);
}

void TfrmWinForm::Place(int left, int top) {
  FRoomLeft = left;
  FRoomTop = top;
  int x = left, y = top;
  // Turns the room offset into screen coordinates: offset (30, 40) in a room whose client area
  // starts at (200, 100) gives (230, 140).
  FRoom.ClientToScreen(x, y);
  plat::Form::SetBounds(x, y, Width(), Height());
}

void TfrmWinForm::FollowRoom() { Place(FRoomLeft, FRoomTop); }

void TfrmWinForm::BringToFront() {
  Note("BringToFront");
  // The window system keeps it above the room window; the tie is said
  // again here (nothing changes when it holds).
  GetWindow().SetTransientFor(&FRoom.GetWindow());
}

void TfrmWinForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  if (Cmd == kCmdLucky) AddBonus(Data, Len);
}

void TfrmWinForm::AddBonus(const Byte* Data, Integer Len) {
  // The exact length is required because the fields are read at fixed offsets and a page is an
  // array of just that size.
  if (!Data || Len != kLuckySize || !FTables) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  const Cardinal giver = dbconfig::GetU32(p, kGiverAt);
  const Cardinal gift = dbconfig::GetU32(p, kGiftAt);
  TGiftInfo g;
  // Id 0 is an empty slot of the gift table, never a gift.
  if (gift == 0 || !FTables->Users.HasUser(giver) || !FTables->Gifts.GetGift(gift, g)) return;
  // A value with the top bit set becomes negative here and so yields no pages.
  const Integer big = static_cast<Integer>(dbconfig::GetU32(p, kBigCountAt));
  // A count beyond the caps is the server's mistake, not that many pages.
  Integer pages = std::max<Integer>(big, 0);
  if (pages > kMaxPagesPerBroadcast || FPages.size() + static_cast<std::size_t>(pages) > kMaxPages) {
    // Places left in the list, 0 when it is full. With three left and five announced, at most
    // three are kept.
    const Integer room = static_cast<Integer>(kMaxPages - std::min(kMaxPages, FPages.size()));
    const Integer kept = std::min({pages, kMaxPagesPerBroadcast, room});
    plat::LogLine("lucky popup: " + std::to_string(big) + " bonuses announced, " + std::to_string(kept) +
                  " pages kept (at most " + std::to_string(kMaxPagesPerBroadcast) + " a broadcast, " +
                  std::to_string(kMaxPages) + " in all)");
    pages = kept;
  }
  for (Integer i = 0; i < pages; ++i) {
    std::array<Byte, kLuckySize> page{};
    std::memcpy(page.data(), Data, page.size());
    const Integer mult = kBigMultiplier;
    // The prize is worked out here from the gift's price; the money and multiplier in the packet
    // are not used.
    const double money = g.Price * mult;
    std::memcpy(page.data() + kMultiplierAt, &mult, sizeof mult);
    std::memcpy(page.data() + kMoneyAt, &money, sizeof money);
    FPages.push_back(page);
  }
  FTimer->SetEnabled(true);
  // Shows the next unseen page at once, which is an older one if earlier pages still wait.
  ShowNext();
}

void TfrmWinForm::Clear() {
  Note("Clear");
  // Back before the first page, so the next ShowNext starts at page 0. Visibility and queued
  // events are left alone.
  FIndex = -1;
  FPages.clear();
  FTimer->SetEnabled(false);
}

void TfrmWinForm::ShowNext() {
  // At the last page a tick does nothing; the timer keeps running and picks up pages added later.
  if (FIndex + 1 >= static_cast<int>(FPages.size())) return;
  ++FIndex;
  RenderPage(FIndex);
  Integer mult = 0;
  std::memcpy(&mult, FPages[static_cast<std::size_t>(FIndex)].data() + kMultiplierAt, sizeof mult);
  // Pages from AddBonus carry kBigMultiplier, so each one shakes when it first comes up here;
  // paging by button does not shake.
  if (mult >= kBigMultiplier) Shake();
  SetVisible(true);
}

// Since FIndex is shared, the timer goes on from wherever the user paged to: after going back from
// page 5 to 3, the next tick shows 4 again.
void TfrmWinForm::NextPage() {
  if (FIndex + 1 >= static_cast<int>(FPages.size())) return;
  ++FIndex;
  RenderPage(FIndex);
}

void TfrmWinForm::PrevPage() {
  if (FIndex <= 0 || FPages.empty()) return;
  --FIndex;
  RenderPage(FIndex);
}

void TfrmWinForm::RenderPage(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FPages.size()) || !FTables) return;
  Note("RenderPage " + std::to_string(Index));
  const std::span<const Byte> p(FPages[static_cast<std::size_t>(Index)]);
  TWinFormSkinMng& s = *FSkin;
  // Only the lower row is used for a page. Each object is tested because a skin may lack it.
  for (TvgVisualObject* o : {s.L_Index, s.img_Gift, s.L_Content, s.L_Bei, s.L_Count, s.N_Money, s.L_Money})
    if (o) o->SetVisible(false);
  const std::array<TvgVisualObject*, 7> row{s.L_Index2, s.img_Gift2, s.L_Content2, s.L_Bei2,
                                            s.L_Count2, s.N_Money2,  s.L_Money2};
  for (TvgVisualObject* o : row)
    if (o) o->SetVisible(true);
  const Cardinal giver = dbconfig::GetU32(p, kGiverAt);
  const Cardinal gift = dbconfig::GetU32(p, kGiftAt);
  Integer mult = 0;
  double money = 0;
  std::memcpy(&mult, p.data() + kMultiplierAt, sizeof mult);
  std::memcpy(&money, p.data() + kMoneyAt, sizeof money);
  UnicodeString name = kMysteryName;
  if (FTables->Users.IsMystery(giver) == 0) {
    // The length byte comes from the packet: a value of 200 is cut to 34, so the read stays within
    // the field.
    const std::size_t len = std::min<std::size_t>(p[kNickAt], kNickField - 1);
    name = plat::FromUtf8(plat::RepairUtf8(std::string_view(reinterpret_cast<const char*>(p.data() + kNickAt + 1), len)));
  }
  if (s.L_Index2) s.L_Index2->SetText(Dec(Index + 1) + u".");
  if (s.L_Content2) s.L_Content2->SetText(name + u"送出" + FTables->Gifts.GetGiftName(gift) + u"后得到");
  if (s.L_Bei2) s.L_Bei2->SetText(Dec(mult) + u"倍奖金");
  if (s.N_Money2) s.N_Money2->SetText(General(money));
  // Gift 5 takes pic\105.png; widening first keeps the sum from wrapping at 32 bits.
  if (s.img_Gift2) s.img_Gift2->Setv4ResName(u"pic\\" + Dec(static_cast<long long>(gift) + 100) + u".png");
  // The lower row, left to right, 2 pixels apart.
  TvgVisualObject* prev = nullptr;
  for (TvgVisualObject* o : row) {
    if (!o) continue;
    // The first object present keeps its place and the others follow from its edge: left 10 and
    // width 40 put the next at 52.
    if (prev) o->SetLeft(prev->Left() + static_cast<Integer>(prev->Width()) + kRowGap);
    prev = o;
  }
  TsTimerEvent* ev = FSkin->EventMng();
  if (Index > 0) {
    if (s.L_Bei2) {
      if (mult == kMidMultiplier) s.L_Bei2->Fill()->SetColor("#FF0000FF");
      else if (mult == kBigMultiplier) s.L_Bei2->Fill()->SetColor("#FFFF0000");
    }
    // Drops the hide queued for an earlier page, which would otherwise close the popup too early
    // on this one.
    ev->Clear();
  }
  // Queued steps count from the last one that fired, or from now when none
  // waits: the hide comes kHideMs after the steps queued before it.
  if (ev->Count() == 0) ev->SetEnabled(true);
  // Pages after the first stay longer, by kIdleSteps times kIdleStepMs, before the hide below.
  if (Index > 0)
    for (int i = 0; i < kIdleSteps; ++i) ev->AddEvent(kIdleStepMs, this, [](void*, Integer) {}, 0);
  ev->AddEvent(kHideMs, this, [this](void*, Integer) { SetVisible(false); }, 0);
}

void TfrmWinForm::Shake() {
  // A shake asked for while one runs is skipped: the popup must end where
  // the running one started.
  if (FShakeStep >= 0) return;
  // Values from 0 up mean a running shake, -1 none.
  FShakeStep = 0;
  FShakeTimer->SetEnabled(true);
}

void TfrmWinForm::ShakeStep() {
  if (FShakeStep < 0) return;
  static constexpr int kDx[4] = {0, -kShakeOffset, 0, kShakeOffset};
  static constexpr int kDy[4] = {-kShakeOffset, 0, kShakeOffset, 0};
  const int m = FShakeStep % 4;
  // Place stores each result, so the offsets add up: up, left, down, right is a closed square, and
  // every fourth step is back at the start.
  Place(FRoomLeft + kDx[m], FRoomTop + kDy[m]);
  if (++FShakeStep >= kShakeSteps) {
    FShakeStep = -1;
    FShakeTimer->SetEnabled(false);
  }
}

void TfrmWinForm::DragStart(Single X, Single Y) {
  // Only the top band starts a drag, without its rightmost kDragRight pixels.
  if (Y >= kDragBand || X >= Width() - kDragRight) return;
  // Screen coordinates, because the window moves under the pointer and X and Y would shift with
  // it.
  plat::PointerPos(FDragX, FDragY);
  FDragLeft = FRoomLeft;
  FDragTop = FRoomTop;
  FDragging = true;
}

void TfrmWinForm::DragMove() {
  if (!FDragging) return;
  int x = 0, y = 0;
  plat::PointerPos(x, y);
  // Always counted from where the drag began: start offset 30 and a pointer gone from 500 to 520
  // give 50.
  int left = FDragLeft + x - FDragX, top = FDragTop + y - FDragY;
  // Inside the room window.
  left = std::clamp(left, 0, std::max(0, FRoom.Width() - Width()));
  // The inner max keeps the upper bound from falling below 0 when the popup is larger than the
  // room; std::clamp needs ordered bounds.
  top = std::clamp(top, 0, std::max(0, FRoom.Height() - Height()));
  Place(left, top);
}

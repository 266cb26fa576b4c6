/*
 * Queues gift broadcasts and shows them one at a time on a banner moving left. DoPack hands runway
 * packets to AddBroadcast, which checks them and queues a copy. On each timer step Tick moves the
 * banner; once it has left, Tick takes the front packet and ShowBroadcast decodes it by fixed
 * offsets, sets the labels, plays the sound and lays out the row. The timer's enabled state is
 * shared: Tick switches it off when there is nothing to move, AddBroadcast and Place switch it on,
 * and a broadcast cannot start it before the first Place.
 */
#include "ufrmRunwayForm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "clock.h"
#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMoneyFormat.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"
#include "ufrmRoomForm.h"
#include "vg_canvas.h"
#include "vg_objects.h"
#include "vg_stdctl.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "window.h"

extern "C" void __Get_DSound_Class(Iv4DSound** Intf);

namespace {

// Fields of the runway broadcast.
constexpr std::size_t kRoomIDAt = 12;
// 16 + 1 + 60 = 77, exactly where the sender's field begins.
constexpr std::size_t kRoomNameAt = 16;   // length byte and 60 bytes
constexpr std::size_t kSenderAt = 77;
constexpr std::size_t kHiddenAt = 81;
constexpr std::size_t kReceiverAt = 82;
constexpr std::size_t kGiftAt = 86;
constexpr std::size_t kKindAt = 90;
constexpr std::size_t kUserTypeAt = 91;
constexpr std::size_t kSenderNickAt = 95;  // length byte and 30 bytes
constexpr std::size_t kReceiverNickAt = 126;
constexpr std::size_t kCountAt = 157;
constexpr std::size_t kTimeAt = 161;
// 173 + 2 * 50 = 273, so the message runs to the packet's last byte.
constexpr std::size_t kMessageAt = 173;    // 100 bytes of UTF-16

// Gift kinds with a text of their own instead of a receiver.
constexpr Byte kGiftWish = 2;
constexpr Byte kGiftFindPerson = 8;

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

// The length byte is capped at the field's size: 200 in a 30-byte nickname reads 30 bytes, not the
// fields behind it. The text is then cut to the length WholeUtf8Prefix returns.
UnicodeString Utf8Field(std::span<const Byte> p, std::size_t at, std::size_t n) {
  const Byte len = std::min<Byte>(p[at], static_cast<Byte>(n));
  std::string s(reinterpret_cast<const char*>(p.data() + at + 1), len);
  return plat::FromUtf8(std::string(s.substr(0, dbconfig::WholeUtf8Prefix(s))));
}

// The message: up to the first 0, at most 50 units, inside the packet.
UnicodeString Message(std::span<const Byte> p) {
  UnicodeString m;
  for (std::size_t i = 0; i < static_cast<std::size_t>(TfrmRunwayForm::kMessageUnits); ++i) {
    const std::size_t at = kMessageAt + 2 * i;
    if (at + 2 > p.size()) break;
    // The low byte comes first: 0x60 0x4F gives U+4F60.
    const char16_t c = static_cast<char16_t>(p[at] | (p[at + 1] << 8));
    if (c == 0) break;
    m += c;
  }
  // A pair cut at the end is not shown half.
  if (!m.empty() && m.back() >= 0xD800 && m.back() <= 0xDBFF) m.pop_back();
  return m;
}

double F64(std::span<const Byte> p, std::size_t at) {
  double v;
  // Copied because the offset need not be aligned for a double; the time sits at 161.
  std::memcpy(&v, p.data() + at, sizeof v);
  return v;
}

void SetText(TvgText* t, const UnicodeString& s) {
  if (!t) return;
  t->SetText(s);
  // A label is as wide as its text, so the row closes up behind it.
  TvgCanvas& cv = vgMeasureCanvas(t);
  // The measuring canvas needs the label's own font before TextWidth, or the width would belong to
  // another font. The fraction is dropped and 4 added: 57.8 becomes 61.
  cv.Font()->Assign(t->Font());
  t->SetWidth(static_cast<Single>(static_cast<int>(cv.TextWidth(s)) + 4));
}

void Show(TvgVisualObject* o, bool on) {
  if (o) o->SetVisible(on);
}

}  // namespace

TfrmRunwayForm::TfrmRunwayForm(plat::Control& Parent) : TRoomPanelPart("TfrmRunwayForm", Parent, 0x00000000u) {
  // With any other parent FTables stays null, and ShowBroadcast and PlaySound then return early.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&Parent)) FTables = &room->Tables();
  Init();
}

TfrmRunwayForm::TfrmRunwayForm(plat::Control& Parent, const TRoomTables& Tables)
    : TRoomPanelPart("TfrmRunwayForm", Parent, 0x00000000u), FTables(&Tables) {
  Init();
}

void TfrmRunwayForm::Init() {
  FSkin = std::make_unique<TRunwayFormSkinMng>(nullptr);
  // While the skin loads, SetBounds goes straight to plat::Control and bypasses TRoomPanelPart.
  FQuiet = true;
  FSkin->LoadRunwaySkin(*this);
  FQuiet = false;
  FSkin->bg->OnMouseDown = [this](TvgObject*, TMouseButton b, TShiftState, Single X, Single Y) {
    if (b == mbLeft) DragStart(X, Y);
  };
  FTimer = std::make_unique<TsTimer>();
  // Starts switched off; the first interval holds until Tick moves the banner and sets its own.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kFirstMs);
  FTimer->SetOnTimer([this](TsTimer*) { Tick(); });
}

TfrmRunwayForm::~TfrmRunwayForm() {
  // The timer goes first because its handler uses FSkin.
  FTimer.reset();
  FSkin.reset();
}

void TfrmRunwayForm::PaintBackground(plat::Bitmap32&, int, int, const plat::Rect&) {
  // The scene covers the whole panel.
}

void TfrmRunwayForm::SetBounds(int left, int top, int width, int height) {
  if (FQuiet) plat::Control::SetBounds(left, top, width, height);
  else TRoomPanelPart::SetBounds(left, top, width, height);
}

void TfrmRunwayForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  if (Cmd == kCmdRunway) AddBroadcast(Data, Len);
}

void TfrmRunwayForm::AddBroadcast(const Byte* Data, Integer Len) {
  // The exact length is what lets ShowBroadcast read at fixed offsets without further checks.
  if (!Data || Len != kRunwaySize) return;
  const Byte kind = Data[kKindAt];
  if (kind != 1 && kind != 2 && kind != 8) return;
  // When the queue is full the newcomer is dropped and the waiting ones keep their order. The
  // first drop is logged at once, later ones after a pause: drops at 0, 4 and 12 seconds log at 0
  // and 12.
  if (FQueue.size() >= kMaxWaiting) {
    ++FDropped;
    const std::uint64_t now = plat::GetTickCount64();
    if (!FDropLogged || now - FLastDropLog >= kDropLogMs) {
      plat::LogLine("runway: " + std::to_string(kMaxWaiting) + " broadcasts waiting, " + std::to_string(FDropped) +
                    " dropped so far");
      FDropLogged = true;
      FLastDropLog = now;
    }
    return;
  }
  ++FCounter;
  TBroadcast b;
  std::memcpy(b.data(), Data, b.size());
  FQueue.emplace_back(FCounter, b);
  AnyArrived = true;
  // The banner has something to move again (once the room window laid the
  // runway out).
  if (FPlaced && !FTimer->GetEnabled()) FTimer->SetEnabled(true);
}

void TfrmRunwayForm::Place(const plat::Rect& R) {
  Note("Place " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Width()) + "," +
       std::to_string(R.Height()));
  TRunwayFormSkinMng& s = *FSkin;
  s.Resize();
  if (s.CutImage40) {
    if (plat::Control* room = Parent()) {
      s.CutImage40->SetCutbgWidth(room->Width());
      s.CutImage40->SetCutbgHeight(room->Height());
    }
    s.CutImage40->SetCutX(R.Left);
    s.CutImage40->SetCutY(R.Top);
  }
  if (s.r_bg) {
    // A starting width; LayoutRow fits it to the row when a broadcast is shown.
    s.r_bg->SetWidth(static_cast<Single>(kBannerWidth));
    s.r_bg->SetHeight(s.CutImage40 ? s.CutImage40->Height() : static_cast<Single>(Height()));
  }
  FPlaced = true;
  if (!FTimer->GetEnabled()) FTimer->SetEnabled(true);
  if (s.r_bg) {
    // The order matters: once a broadcast has arrived the second line wins, so the last one stays
    // visible although the queue is empty.
    if (FQueue.empty()) s.r_bg->SetVisible(false);
    if (AnyArrived) s.r_bg->SetVisible(true);
  }
}

void TfrmRunwayForm::Tick() {
  TRunwayFormSkinMng& s = *FSkin;
  if (!s.r_bg) return;
  TvgVisualObject& b = *s.r_bg;
  // Nothing shown and nothing waiting: the timer rests until a broadcast
  // comes instead of moving a hidden banner 25 times a second.
  if (FQueue.empty() && !b.Visible()) {
    FTimer->SetEnabled(false);
    return;
  }
  // One pixel beyond the right edge: a skin 600 wide gives 601.
  const int reentry = FSkin->Width() + 1;
  if (FQueue.empty()) {
    FTimer->SetInterval(kIdleMs);
    b.SetLeft(b.Left() - kIdleStep);
    // The banner is out when its right edge is below 1: 300 wide at -299 still counts as inside,
    // the next step to -301 brings it back on the right with the same content.
    if (b.Left() + b.Width2() < 1) b.SetLeft(reentry);
  } else {
    b.SetLeft(b.Left() - kBusyStep);
    if (b.Left() + b.Width2() < 1) {
      // The banner is moved out of sight before its content changes, so a shown broadcast is not
      // replaced midway.
      b.SetLeft(reentry);
      // Copied, because pop_front destroys the queue's entry.
      const TBroadcast next = FQueue.front().second;
      FQueue.pop_front();
      ShowBroadcast(next);
    }
    FTimer->SetInterval(kBusyMs);
  }
}

void TfrmRunwayForm::ShowBroadcast(std::span<const Byte, kRunwaySize> P) {
  TRunwayFormSkinMng& s = *FSkin;
  const std::span<const Byte> p(P.data(), P.size());
  const Cardinal sender = dbconfig::GetU32(p, kSenderAt);
  // A sender of 0 hides the banner; if nothing else waits, the next Tick stops the timer.
  Show(s.r_bg, sender > 0);
  if (sender == 0 || !FTables) return;
  const Cardinal giftID = dbconfig::GetU32(p, kGiftAt);
  TGiftInfo gift;
  if (!FTables->Gifts.GetGift(giftID, gift)) return;
  // Gift 5 uses pic\105-2.gif. The 64-bit 100 keeps the sum from wrapping for IDs near the top of
  // the 32-bit range.
  if (s.img_gift) s.img_gift->Setv4ResName(u"pic\\" + Dec(giftID + 100LL) + u"-2.gif");
  if (s.img_sUserTypePic) s.img_sUserTypePic->Setv4ResName(u"icon\\u_" + Dec(p[kUserTypeAt]) + u".gif");
  const UnicodeString roomName = Utf8Field(p, kRoomNameAt, 60);
  const Cardinal roomID = dbconfig::GetU32(p, kRoomIDAt);
  // A hidden sender loses nickname, ID and type icon alike; the other branch must show the icon
  // again, since the same objects serve each broadcast.
  if (p[kHiddenAt] != 0) {
    SetText(s.L_sNickName, kMystery);
    Show(s.img_sUserTypePic, false);
  } else {
    SetText(s.L_sNickName, Utf8Field(p, kSenderNickAt, 30) + u"(" + Dec(sender) + u")");
    Show(s.img_sUserTypePic, true);
  }
  SetText(s.L_RoomName, u"[" + roomName + u"]");
  const UnicodeString roomAndTime =
      u"[" + roomName + u"(" + Dec(roomID) + u") " + moneyfmt::HourMinute(F64(p, kTimeAt)) + u"]";
  // The layout follows the kind in the gift table, not the packet's kind byte that AddBroadcast
  // checked. These two kinds show the message in the receiver's label; a wish keeps the plain room
  // name set above.
  if (gift.GiftKind == kGiftWish || gift.GiftKind == kGiftFindPerson) {
    Show(s.L_Give, false);
    Show(s.L_GiftUnit, false);
    Show(s.L_GiftName, false);
    if (gift.GiftKind == kGiftFindPerson) SetText(s.L_RoomName, roomAndTime);
    SetText(s.L_dNickName, u"：" + Message(p));
  } else {
    Show(s.L_Give, true);
    Show(s.L_GiftUnit, true);
    Show(s.L_GiftName, true);
    SetText(s.L_dNickName, Utf8Field(p, kReceiverNickAt, 30) + u"(" + Dec(dbconfig::GetU32(p, kReceiverAt)) + u")");
    SetText(s.L_GiftUnit, Dec(static_cast<Integer>(dbconfig::GetU32(p, kCountAt))) +
                              FTables->Gifts.GetGiftUnit(giftID));
    SetText(s.L_GiftName, FTables->Gifts.GetGiftName(giftID));
    SetText(s.L_RoomName, roomAndTime);
  }
  PlaySound(giftID);
  // Comes last because it relies on the label widths and visibility set above.
  LayoutRow();
}

// Places the visible objects edge to edge: widths 50, 20 and 80 get lefts 0, 50 and 70, and the
// row ends at 150.
void TfrmRunwayForm::LayoutRow() {
  TRunwayFormSkinMng& s = *FSkin;
  if (s.img_gift) {
    if (TvgBitmap* pic = s.img_gift->Bitmap(); pic && pic->Width() > 0) {
      s.img_gift->SetWidth(static_cast<Single>(pic->Width()));
      s.img_gift->SetHeight(static_cast<Single>(pic->Height()));
    }
    // Centred vertically: a picture 24 high in a panel of 40 starts at 8.
    s.img_gift->SetTop((Height() - s.img_gift->Height2()) / 2);
  }
  const std::array<TvgVisualObject*, 8> row = {s.img_gift,    s.img_sUserTypePic, s.L_sNickName, s.L_Give,
                                               s.L_dNickName, s.L_GiftUnit,       s.L_GiftName,  s.L_RoomName};
  int x = 0;
  for (TvgVisualObject* o : row) {
    // Hidden objects and those tagged 1 take no space in the row.
    if (!o || !o->Visible() || o->Tag() == 1) continue;
    o->SetLeft(x);
    x += o->Width2();
  }
  if (s.r_bg && s.L_RoomName) {
    // The room name is the last in the row, so its right edge is the banner's width, which Tick
    // uses to tell when the banner has left.
    const int right = s.L_RoomName->Left() + s.L_RoomName->Width2();
    if (s.r_bg->Width2() != right) s.r_bg->SetWidth(static_cast<Single>(right));
  }
}

void TfrmRunwayForm::PlaySound(Cardinal GiftID) {
  if (!FTables) return;
  const Utf8String path =
      plat::ResolvePath(plat::FromUtf8(FTables->Session.AppPath) + u"pic\\" + Dec(GiftID + 100LL) + u"-2.wav");
  std::error_code ec;
  // A gift without a sound file stays silent; the error_code overload reports a failed lookup
  // without throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  if (FPlayer) {
    FPlayer(path);
    return;
  }
  if (!FSound) __Get_DSound_Class(FSound.put());
  if (FSound) FSound->Play(plat::Utf8ToAnsi(path).c_str(), 0, false);
}

void TfrmRunwayForm::DragStart(Single X, Single Y) {
  plat::Form* room = ParentForm();
  if (!room) return;
  int sx = static_cast<int>(X), sy = static_cast<int>(Y);
  FSkin->ClientToScreen(sx, sy);
  // The press's mouse capture must end before the system's move loop can take the mouse over.
  FSkin->ReleaseCapture();
  room->GetWindow().BeginSystemMove(sx, sy);
}

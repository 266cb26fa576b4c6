/*
 * Runs the treasure dig over the whole screen. While no dig is on, a timer moves the shovel
 * picture along with the pointer. A press calls Dig, which hides the floor, queues the animation
 * and the outcome, and sends the request; DoPack only stores the reply, and Outcome reads it when
 * its step comes due. Reset starts each round: it clears the queue, restores the scene and
 * releases FDigging.
 */
#include "ufrmWbForm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDbConfig.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4num.h"
#include "window.h"

namespace {

// Offsets of two packets that share the user at 12. The balance packet has its amount at 16; the
// result has the level byte at 24, the value at 25 to 32 and the name's length byte at 33.
constexpr std::size_t kUserAt = 12, kBalanceAt = 16, kLevelAt = 24, kValueAt = 25, kNameAt = 33;

void ShowObj(TvgVisualObject* o, bool on) {
  if (o) o->SetVisible(on);
}

UnicodeString Format(const char* fmt, double v) {
  char buf[64];
  // snprintf cuts the text to the buffer, so even a huge value yields at most 63 characters.
  std::snprintf(buf, sizeof buf, fmt, v);
  return plat::FromUtf8(buf);
}

constexpr const char16_t* kLevels[] = {u"一等奖", u"二等奖", u"三等奖", u"四等奖"};

}  // namespace

TfrmWbForm::TfrmWbForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables)
    : TRoomPartForm("TfrmWbForm", Owner, u"古墓寻宝", 800, 600), FRoom(Room), FTables(Tables) {
  const UnicodeString app = plat::FromUtf8(FTables.Session.AppPath);
  plat::LoadCursorFile(kNoneCursor, plat::ResolvePath(app + u"wb\\skin\\cur\\none_cur.cur"));
  FSkin = std::make_unique<TwbSkinMng>(nullptr);
  FSkin->LoadWbSkin(*this);
  TwbSkinMng& s = *FSkin;
  GetWindow().SetTopMost(true);
  // The whole screen; the scene's floor takes the window's size.
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left, scr.Top, scr.Width(), scr.Height());
  s.bg->SetBounds(0, 0, static_cast<Single>(Width()), static_cast<Single>(Height()));
  // The system pointer gives way to the shovel.
  s.bg->SetCursor(kNoneCursor);
  auto press = [this](TvgObject* Sender, TMouseButton, TShiftState, Single X, Single Y) {
    TvgVisualObject* v = Sender->Visual();
    // Floor and shovel share this handler but have different local origins, so the point is turned
    // into scene coordinates first.
    const TvgPoint at = v ? v->LocalToAbsolute({X, Y}) : TvgPoint{X, Y};
    Dig(at.X, at.Y);
  };
  s.bg->OnMouseDown = press;
  // The shovel picture travels with the pointer and can catch the press in place of the floor.
  if (s.cur) s.cur->OnMouseDown = press;
  // The plates and the digging animation stand on the scene's root, under
  // the floor until the floor hides.
  for (TvgVisualObject* o : {s.win_bg, s.Fail, s.ani})
    if (o) o->SetParent(s.Root());
  s.bg->BringToFront();
  ShowObj(s.ani, false);
  ShowObj(s.Fail, false);
  // The treasure's picture bobs down from where the skin puts it.
  if (s.Win_Gift) FGiftTop = s.Win_Gift->Position()->Y();
  for (TvgVisualObject* b : {s.B_Again, s.B_Again1}) b->OnClick = [this](TvgObject*) { Reset(); };
  for (TvgVisualObject* b : {s.B_Exit, s.B_Exit1}) b->OnClick = [this](TvgObject*) { Close(); };
  // Escape can reach the scene or the window, so both this handler and KeyDown close on it.
  // Zeroing Key marks it as used.
  s.v4KeyDown = [this](TComponent*, Word& Key, WideChar&, TShiftState) {
    if (Key == plat::kVkEscape) {
      Key = 0;
      Close();
    }
  };
  FFollow.SetInterval(1);
  FFollow.SetOnTimer([this](TsTimer*) { FollowPointer(); });
  // Comes last, since it uses the handlers' buttons, the floor and the timer set up above.
  Reset();
}

TfrmWbForm::~TfrmWbForm() {
  FFollow.SetEnabled(false);
  // The queued steps capture this and must not run once the form is gone.
  if (FSkin && FSkin->EventMng()) FSkin->EventMng()->Clear();
}

void TfrmWbForm::KeyDown(int vk, unsigned mods) {
  if (vk == plat::kVkEscape) {
    Close();
    return;
  }
  TRoomPartForm::KeyDown(vk, mods);
}

void TfrmWbForm::SetVisible(bool on) {
  TRoomPartForm::SetVisible(on);
  // A hidden window has no shovel to move; the next Reset (the application
  // page resets the window as it shows it) starts the following again.
  if (!on) FFollow.SetEnabled(false);
}

void TfrmWbForm::Reset() {
  Note("Reset");
  TwbSkinMng& s = *FSkin;
  // The last dig's outcome and its buttons never show over a fresh game.
  if (TsTimerEvent* ev = s.EventMng()) ev->Clear();
  ShowObj(s.ani, false);
  ShowObj(s.Fail, false);
  ShowObj(s.win_bg, false);
  ShowObj(s.cur, true);
  for (TvgVisualObject* b : {s.B_Again, s.B_Exit, s.B_Again1, s.B_Exit1}) b->SetVisible(false);
  s.bg->SetVisible(true);
  s.bg->SetCursor(kNoneCursor);
  // Lets the shovel follow again and the next press dig.
  FDigging = false;
  FFollow.SetEnabled(true);
}

void TfrmWbForm::FollowPointer() {
  if (FDigging || !FSkin->cur) return;
  int x = 0, y = 0;
  plat::PointerPos(x, y);
  // Turns the screen position into window coordinates, shifted by kTipX so that the shovel's tip,
  // not its left edge, lies under the pointer.
  const Single nx = static_cast<Single>(x - Left() - kTipX), ny = static_cast<Single>(y - Top());
  TvgPosition* p = FSkin->cur->Position();
  // A pointer at rest asks for no repaint.
  if (p->X() == nx && p->Y() == ny) return;
  p->SetPoint({nx, ny});
}

void TfrmWbForm::Place(TvgVisualObject* o, int X, int Y, bool Corrected) {
  if (!o) return;
  if (Corrected) {
    const plat::Rect scr = plat::ScreenRect();
    // On a screen 1920 wide, a plate 400 wide at X 1600 would end at 2000, so it moves to 1520
    // less kEdgeRight. The bottom edge works the same way.
    if (X + o->Width2() > scr.Width()) X = scr.Width() - o->Width2() - kEdgeRight;
    if (Y + o->Height2() > scr.Height()) Y = scr.Height() - o->Height2() - kEdgeBottom;
  }
  o->SetLeft(X);
  o->SetTop(Y);
  o->InitTags();
}

void TfrmWbForm::Dig(Single X, Single Y) {
  // One dig per round: further presses are ignored until Reset.
  if (FDigging) return;
  FDigging = true;
  Note("Dig");
  TwbSkinMng& s = *FSkin;
  s.bg->SetCursor(0);
  // The last round's reply is wiped before the new request goes out, so Outcome cannot take it for
  // the new one.
  FResult.fill(0);
  FResultArrived = false;
  // Hiding the floor uncovers the animation and the plates that lie beneath it.
  s.bg->SetVisible(false);
  const int x = static_cast<int>(std::lround(X)), y = static_cast<int>(std::lround(Y));
  // The animation stays exactly at the dug spot, while the two plates may be moved to fit the
  // screen.
  Place(s.ani, x - kTipX, y, false);
  Place(s.win_bg, x - kTipX, y - 130, true);
  Place(s.Fail, x - kTipX, y - 100, true);
  if (TsTimerEvent* ev = s.EventMng()) {
    ev->AddEvent2(kDigAniMs, this, [this](void*, Cardinal, Cardinal, const UnicodeString&, double) { DigAnimation(); },
                  0, 0, {}, 0);
    ev->AddEvent2(kOutcomeMs, this, [this](void*, Cardinal, Cardinal, const UnicodeString&, double) { Outcome(); },
                  0, 0, {}, 0);
  }
  // Sent after the stored result is cleared, so a quick reply is not wiped.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(OwnerForm())) room->RoomNet().SendDig();
}

void TfrmWbForm::PlaySound(const char16_t* Name) {
  const Utf8String file = plat::ResolvePath(plat::FromUtf8(FTables.Session.AppPath) + u"wb\\Sound\\" + Name);
  if (OnPlay) OnPlay(file);
  else FSkin->PlaySoundNow(plat::Utf8ToAnsi(file), 0, false);
}

void TfrmWbForm::DigAnimation() {
  TwbSkinMng& s = *FSkin;
  ShowObj(s.cur, false);
  if (s.ani) {
    s.ani->SetVisible(true);
    s.ani->Animate2_Int("v4Index", 0, 49, 3.0f, 0);
  }
  PlaySound(u"a.wav");
}

void TfrmWbForm::Outcome() {
  TsTimerEvent* ev = FSkin->EventMng();
  if (!ev) return;
  // The outcome is decided here once. A reply that has not arrived by now counts as 0 and plays as
  // a failure, and one that comes later does not change it.
  const double value = FResultArrived ? dbconfig::GetF64(FResult, kValueAt) : 0;
  // Wraps a plain function as a queued step without parameters.
  auto later = [&](Cardinal ms, std::function<void()> fn) {
    ev->AddEvent2(ms, this, [fn = std::move(fn)](void*, Cardinal, Cardinal, const UnicodeString&, double) { fn(); },
                  0, 0, {}, 0);
  };
  // NaN fails the first test and infinity the second, so both end as a failure.
  if (value > 0 && std::isfinite(value)) {
    later(kShowMs, [this] { ShowTreasure(); });
    // The moves are queued up front at 1 ms, 1 + kGiftMoveMs, 1 + 2 × kGiftMoveMs and so on, and
    // each gets its number for the direction.
    for (int i = 0; i < kGiftMoves; ++i) later(1 + kGiftMoveMs * static_cast<Cardinal>(i), [this, i] { MoveGift(i); });
  } else {
    later(kShowMs, [this] { ShowFailure(); });
  }
  later(kButtonsMs, [this] { ShowButtons(); });
}

// Runs only after Outcome has found a positive finite value in FResult, and reads the rest of the
// packet from there.
void TfrmWbForm::ShowTreasure() {
  TwbSkinMng& s = *FSkin;
  const Byte* r = FResult.data();
  const Cardinal user = dbconfig::GetU32(FResult, kUserAt);
  const Byte level = r[kLevelAt];
  const double value = dbconfig::GetF64(FResult, kValueAt);
  // The name: a length byte and up to 20 bytes in the system code page.
  const std::size_t n = std::min<std::size_t>(r[kNameAt], kNameMax);
  const UnicodeString name = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(r + kNameAt + 1), n));
  if (s.win_bg) {
    s.win_bg->SetVisible(true);
    s.win_bg->Animate2_Slide_LB_RT(0.3f, 0);
  }
  if (auto* num = dynamic_cast<TvgNum*>(s.Num0)) num->SetValue(value);
  // Levels count from 1 and the table from 0: level 1 takes kLevels[0]. The range test keeps other
  // bytes from indexing outside it.
  if (s.Text_OpenLever && level >= 1 && level <= 4) s.Text_OpenLever->SetText(kLevels[level - 1]);
  if (s.Win_Gift) {
    // The level is part of the picture's file name: level 2 loads w2.png. The picture stays hidden
    // until its own step shows it.
    s.Win_Gift->Setv4ResName(u"wb\\skin\\Common\\w" + plat::FromUtf8(std::to_string(level)) + u".png");
    s.Win_Gift->SetVisible(false);
    if (TsTimerEvent* ev = s.EventMng())
      ev->AddEvent2(kGiftShowMs, this, [this](void*, Cardinal, Cardinal, const UnicodeString&, double) {
        // Looks the picture up again when the step runs instead of keeping a pointer from now.
        if (FSkin->Win_Gift) FSkin->Win_Gift->SetVisible(true);
      }, 0, 0, {}, 0);
  }
  if (s.Text_OpenName) s.Text_OpenName->SetText(name);
  if (s.Text_OpenMoney) s.Text_OpenMoney->SetText(Format("%.0f", value) + u"金币");
  PlaySound(u"Win.wav");
  if (FRoom) {
    // The hint view escapes the whole line: names stay text.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    FRoom->AddHint(u"恭喜" + FTables.Users.GetNickName(user) + u"(" + plat::FromUtf8(std::to_string(user)) +
                   u")在古墓寻宝游戏中寻得宝物 [" + name + u"]，价值" + Format("%.0f", value) + u"金币！ " +
                   plat::FromUtf8(clock));
  }
}

void TfrmWbForm::MoveGift(int Move) {
  TvgImage4* g = FSkin->Win_Gift;
  if (!g) return;
  const Single down = FGiftTop + kGiftStep;
  // Even moves go down by kGiftStep and odd moves return, so move 1 starts where move 0 ended.
  if (Move % 2 == 0) g->Animate2_Float("Position.Y", FGiftTop, down, 0.8f, 0);
  else g->Animate2_Float("Position.Y", down, FGiftTop, 0.8f, 0);
}

void TfrmWbForm::ShowFailure() {
  TwbSkinMng& s = *FSkin;
  if (s.Fail) {
    s.Fail->SetVisible(true);
    s.Fail->Animate2_Int("v4Index", 0, 108, 5.0f, 0);
  }
  // Clears what the dig has left on the scene, so the failure picture stands alone.
  ShowObj(s.win_bg, false);
  ShowObj(s.cur, false);
  ShowObj(s.ani, false);
  PlaySound(u"Fail.wav");
}

void TfrmWbForm::ShowButtons() {
  TwbSkinMng& s = *FSkin;
  // Both pairs are switched on whatever the outcome was; Reset hides them again.
  for (TvgVisualObject* b : {s.B_Again, s.B_Exit, s.B_Again1, s.B_Exit1}) b->SetVisible(true);
}

void TfrmWbForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  if (!Data) return;
  const Cardinal own = FTables.Session.UserID;
  if (Cmd == kCmdBalance) {
    // The length is compared before the user is read, so a short packet is never read past its
    // end. Packets for other users are ignored.
    if (Len != kBalanceSize || dbconfig::GetU32({Data, std::size_t(Len)}, kUserAt) != own) return;
    const double balance = dbconfig::GetF64({Data, std::size_t(Len)}, kBalanceAt);
    // Stops NaN or infinity before it can become the stored balance.
    if (!std::isfinite(balance)) {
      plat::LogLine("treasure dig: a balance that is no finite number dropped");
      return;
    }
    // Stored before RefreshMoney, so the room can show the new amount.
    FTables.Users.SetUserMoney(own, balance);
    if (FRoom) FRoom->RefreshMoney();
  } else if (Cmd == kCmdResult) {
    if (Len != kResultSize || dbconfig::GetU32({Data, std::size_t(Len)}, kUserAt) != own) return;
    // Only keeps the bytes; nothing is shown until the queued Outcome step runs, so a fast reply
    // does not cut the digging animation short.
    std::memcpy(FResult.data(), Data, kResultSize);
    FResultArrived = true;
  }
}

/*
 * Connects the microphone and sound controls of the room skin with the room, the saved settings
 * and the connection. A click or slider move reads the control's present state and passes it to
 * FRoom, while the microphone button sends a room command or opens a menu, depending on the
 * settings. In the other direction, DoPack takes server packets, updates the button's picture and
 * hands them to the list window. Skin, room and settings may each be absent, so the handlers test
 * for what they use; the list window is made in the constructor and used without a test.
 */
#include "uRoom3VclMicSet.h"

#include <cmath>
#include <exception>
#include <functional>
#include <span>

#include "log.h"
#include "menus.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomGuard.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "ufrmpMicMngForm.h"
#include "vg_buttons.h"
#include "vg_statebutton.h"
#include "vg_track.h"
#include "vg_v4button.h"

namespace {

// A button's or slider's work: what it throws is logged, never carried
// into the scene.
std::function<void(TvgObject*)> Action(const char* Name, std::function<void()> Work) {
  return roomguard::Action("microphone buttons", Name, std::move(Work));
}

// Does nothing for null or for an object of another class, since both casts then give null.
void Release(TvgVisualObject* Obj) {
  if (auto* b = dynamic_cast<TvgBitmapStateButton*>(Obj)) b->SetIsPressed(false);
  else if (auto* c = dynamic_cast<TvgCustomButton*>(Obj)) c->SetIsPressed(false);
}

}  // namespace

TRoom3VclMicSet::TRoom3VclMicSet(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin,
                                 const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclMicSet", Owner, Room, Skin, Tables) {
  FPMicMngForm = std::make_unique<TfrmpMicMngForm>(&Owner, Room, Net(), Tables.RoomCmds);
  BindEvents();
}

TRoom3VclMicSet::~TRoom3VclMicSet() = default;

// Null when the owner is not the room window; B_MicClick then sends nothing.
TRoom3NetMng* TRoom3VclMicSet::Net() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? &room->RoomNet() : nullptr;
}

// Halves go to the even neighbour under the default rounding mode: 20.25 gives 40.5 and so 40,
// 20.75 gives 41.5 and so 42.
Integer TRoom3VclMicSet::Twice(double Value) { return static_cast<Integer>(std::nearbyint(2 * Value)); }

void TRoom3VclMicSet::BindEvents() {
  if (!FSkin) return;
  TRoomFormSkinMng& s = *FSkin;
  // A control the skin lacks is skipped and the others are still bound.
  const auto bind = [](TvgVisualObject* Obj, const char* Name, std::function<void()> Work) {
    if (Obj) Obj->OnClick = Action(Name, std::move(Work));
  };
  bind(s.B_Mic, "B_Mic", [this] { B_MicClick(); });
  bind(s.B_AudioOut, "B_AudioOut", [this] { B_AudioOutClick(); });
  bind(s.B_AudioIn, "B_AudioIn", [this] { B_AudioInClick(); });
  bind(s.B_avSet, "B_avSet", [this] { B_avSetClick(); });
  bind(s.B_PMicMng, "B_PMicMng", [this] { B_PMicMngClick(); });
  if (auto* t = dynamic_cast<TvgCustomTrack*>(s.FindObj("tb_AudioOut", false)))
    t->OnChange = Action("tb_AudioOut", [this] { tb_AudioOutChange(); });
  if (auto* t = dynamic_cast<TvgCustomTrack*>(s.FindObj("tb_AudioIn", false)))
    t->OnChange = Action("tb_AudioIn", [this] { tb_AudioInChange(); });
}

void TRoom3VclMicSet::ScreenPoint(TvgVisualObject* Obj, int Dx, int Dy, int& X, int& Y) const {
  // Set first, so a missing object gives 0,0 and not an undefined point.
  X = Y = 0;
  if (!Obj || !FSkin) return;
  const TvgPoint at =
      FSkin->LocalToScreen(Obj->LocalToAbsolute({static_cast<Single>(Dx), static_cast<Single>(Dy)}));
  X = static_cast<int>(at.X);
  Y = static_cast<int>(at.Y);
}

// Tests the same two classes as Release. Anything else counts as up, which the callers read as not
// muted.
bool TRoom3VclMicSet::ButtonDown(TvgVisualObject* Obj) const {
  if (auto* b = dynamic_cast<TvgBitmapStateButton*>(Obj)) return b->IsPressed();
  if (auto* c = dynamic_cast<TvgCustomButton*>(Obj)) return c->IsPressed();
  return false;
}

// A missing slider gives 0, which the callers pass on as volume 0.
double TRoom3VclMicSet::SliderValue(TvgVisualObject* Obj) const {
  auto* t = dynamic_cast<TvgCustomTrack*>(Obj);
  return t ? t->Value() : 0;
}

void TRoom3VclMicSet::Reset() {
  Note("Reset");
  if (!FSkin) return;
  TRoomFormSkinMng& s = *FSkin;
  if (s.B_Mic) s.B_Mic->SetTag(0);
  Release(s.B_AudioIn);
  Release(s.B_AudioOut);
  if (FRoom) FRoom->SetSendAudio(true);
  const Tv3ConfigMng* cfg = FTables.Session.ConfigMng.get();
  // A saved 0 and missing settings both start at 50; a saved 30 stays 30.
  const auto start = [](Integer v) { return v == 0 ? kDefaultVolume : v; };
  if (auto* t = dynamic_cast<TvgCustomTrack*>(s.FindObj("tb_AudioIn", false)))
    t->SetValue(static_cast<Single>(start(cfg ? cfg->RecVol : 0)));
  if (auto* t = dynamic_cast<TvgCustomTrack*>(s.FindObj("tb_AudioOut", false)))
    t->SetValue(static_cast<Single>(start(cfg ? cfg->PlayVol : 0)));
}

void TRoom3VclMicSet::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // The exact size is tested before the reads at 12 and 16, so both lie inside the packet. The
  // user ID fills bytes 12 to 15 and the microphone state is the byte after it.
  if (Cmd == kCmdUserState && Data && Len == kUserStateSize) {
    const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
    if (dbconfig::GetU32(p, 12) == FTables.Session.UserID) {
      if (auto* b = FSkin ? dynamic_cast<TvgPngButton*>(FSkin->B_Mic) : nullptr)
        b->Setv4ResName(p[16] != 0 ? kPicMicOn : kPicMicOff);
    }
  }
  // Outside the test above, so the list window also gets the packets this part does not use.
  FPMicMngForm->DoPack(Cmd, Data, Len);
}

// The refusals come first: a user missing from the list gets no answer, a hidden user or a guest
// gets a hint. Whether the user is on the microphone is read from the user table, not from the
// button's picture.
void TRoom3VclMicSet::B_MicClick() {
  TCommon& c = FTables.Session;
  TRoomUserInfo me;
  if (!FTables.Users.GetUser(c.UserID, me)) return;
  if (me.Mystery) {
    if (FRoom) FRoom->AddHint(kHintHidden);
    return;
  }
  if (c.IsGuest) {
    if (FRoom) FRoom->AddHint(kHintGuest);
    return;
  }
  const bool privateMics = c.ConfigMng && c.ConfigMng->PMicEnable;
  if (!privateMics) {
    // Without private microphones the click acts as a switch: a MicState other than 0 sends
    // command 3, and 0 sends command 2.
    if (TRoom3NetMng* net = Net()) net->SendRoomCmd(me.MicState != 0 ? kCmdLeaveMic : kCmdJoinQueue, 0, 0, 0);
    return;
  }
  if (!dm) return;
  // A user already on the microphone is taken off at once, with no menu.
  if (me.MicState != 0) {
    dm->N_Mic_PutDownClick();
    return;
  }
  int x = 0, y = 0;
  ScreenPoint(FSkin ? FSkin->B_Mic : nullptr, 0, kMicMenuY, x, y);
  dm->pop_Mic.Popup(x, y);
}

// A pressed button means muted. Letting it up also sends the slider's volume again, so a slider at
// 30 sets 60.
void TRoom3VclMicSet::B_AudioOutClick() {
  if (!FRoom || !FSkin) return;
  if (ButtonDown(FSkin->B_AudioOut)) {
    FRoom->SetPlayAudio(false);
  } else {
    FRoom->SetPlayAudio(true);
    FRoom->SetPlayVolume(Twice(SliderValue(FSkin->FindObj("tb_AudioOut", false))));
  }
}

void TRoom3VclMicSet::B_AudioInClick() {
  if (!FRoom || !FSkin) return;
  // Mutes by stopping the sending; the recording volume set by the slider is left alone.
  FRoom->SetSendAudio(!ButtonDown(FSkin->B_AudioIn));
}

void TRoom3VclMicSet::B_avSetClick() {
  if (!dm || !FSkin) return;
  int x = 0, y = 0;
  ScreenPoint(FSkin->B_avSet, 0, kAvSetMenuY, x, y);
  dm->pop_AvSet.Popup(x, y);
}

// Opens only under the setting that also makes B_MicClick offer its menu.
void TRoom3VclMicSet::B_PMicMngClick() {
  const TCommon& c = FTables.Session;
  if (!c.ConfigMng || !c.ConfigMng->PMicEnable) return;
  FPMicMngForm->Show();
  FPMicMngForm->ShowConnectList();
}

void TRoom3VclMicSet::tb_AudioOutChange() {
  if (FRoom && FSkin) FRoom->SetPlayVolume(Twice(SliderValue(FSkin->FindObj("tb_AudioOut", false))));
}

// Sets the recording volume only, and does not look at whether the microphone button is pressed.
void TRoom3VclMicSet::tb_AudioInChange() {
  if (FRoom && FSkin) FRoom->SetRecVolume(Twice(SliderValue(FSkin->FindObj("tb_AudioIn", false))));
}

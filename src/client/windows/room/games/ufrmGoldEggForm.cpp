/*
 * Plays the egg game as a round trip with the server. SmashEgg remembers the chosen egg, locks all
 * three and sends the request; DoPack checks the reply, updates the balance and fills FSteps with
 * the timed steps of a win or a loss. The last step offers the try button, whose click resets the
 * scene for another round. The window is reused, so ResetEggs has to undo everything the steps
 * have changed.
 */
#include "ufrmGoldEggForm.h"

#include <cmath>
#include <cstring>
#include <string>

#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDbConfig.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmHall.h"
#include "ufrmRoomForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_v4ani.h"
#include "vg_v4num.h"
#include "window.h"

namespace {

// Byte offsets in the packets. In the result, the user takes 12 to 15, the prize 16 to 23, the
// balance 24 to 31 and the result code byte 32, which makes 33 bytes. The notice is read only at
// kUserAt.
constexpr std::size_t kUserAt = 12, kPrizeAt = 16, kBalanceAt = 24, kResultAt = 32;

// A number of the skin: digit pictures or a text.
void SetNumber(TvgVisualObject* o, double v) {
  // A null object fails both casts, so a skin without this number is simply passed over. The text
  // form rounds halves away from zero: 2.5 prints as 3.
  if (auto* n = dynamic_cast<TvgNum*>(o)) {
    n->SetValue(v);
  } else if (auto* t = dynamic_cast<TvgText*>(o)) {
    t->SetText(plat::FromUtf8(std::to_string(static_cast<long long>(std::llround(v)))));
  }
}

void ShowObj(TvgVisualObject* o, bool on) {
  if (o) o->SetVisible(on);
}

void Run(TvgPngAni* a, bool on) {
  if (a) a->SetActive(on);
}

}  // namespace

TfrmGoldEggForm::TfrmGoldEggForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables)
    : TRoomPartForm("TfrmGoldEggForm", Owner, u"GoldEggClient", kWidth, kHeight), FRoom(Room), FTables(Tables) {
  const std::string app = FTables.Session.AppPath;
  // The cursors are loaded under their numbers before ResetEggs, at the end of the constructor,
  // puts kCursorReady on the eggs.
  plat::LoadCursorFile(kCursorRaised, plat::ResolvePath(plat::FromUtf8(app) + u"GoldEgg\\skin\\New\\001.cur"));
  plat::LoadCursorFile(kCursorReady, plat::ResolvePath(plat::FromUtf8(app) + u"GoldEgg\\skin\\New\\002.cur"));
  FSkin = std::make_unique<TNewEggSkinMng>(nullptr);
  FSkin->LoadEggSkin(*this);
  TNewEggSkinMng& s = *FSkin;
  // Borderless, centred on the screen.
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
  for (int k = 0; k < 3; ++k) {
    TvgPngAni* egg = s.Ani_Egg[k];
    // The egg's Tag serves as its index, and SmashEgg ignores a value outside 0 to 2.
    egg->OnClick = [this](TvgObject* Sender) { SmashEgg(static_cast<int>(Sender->Tag())); };
    // The hammer swings while the button is down.
    egg->OnMouseDown = [this](TvgObject* Sender, TMouseButton, TShiftState, Single, Single) {
      if (auto* v = Sender->Visual()) v->SetCursor(kCursorRaised);
    };
    egg->OnMouseUp = [this](TvgObject* Sender, TMouseButton, TShiftState, Single, Single) {
      if (auto* v = Sender->Visual()) v->SetCursor(kCursorReady);
    };
  }
  s.B_Close->OnClick = [this](TvgObject*) { B_CloseClick(); };
  s.B_Min->OnClick = [this](TvgObject*) { B_MinClick(); };
  s.B_Try->OnClick = [this](TvgObject*) { B_TryClick(); };
  s.B_Start->OnClick = [this](TvgObject*) { B_StartClick(); };
  // The queue stays off until DoPack has filled it with a whole sequence.
  FSteps.SetEnabled(false);
  ResetEggs();
}

// The queued steps capture this, so they are dropped before the members go.
TfrmGoldEggForm::~TfrmGoldEggForm() { FSteps.Clear(); }

// Sets the balance and the buttons only; plates and pending steps of an earlier game are cleared
// by ResetEggs, not here.
void TfrmGoldEggForm::Init(double Balance) {
  Note("Init");
  SetNumber(FSkin->N_UserMoney, Balance);
  FSkin->B_Start->SetVisible(false);
  FSkin->B_Start->SetEnabled(false);
  for (TvgPngAni* egg : FSkin->Ani_Egg) egg->SetEnabled(true);
}

void TfrmGoldEggForm::EnableEggs(bool HitTest) {
  for (TvgPngAni* egg : FSkin->Ani_Egg) {
    egg->SetEnabled(true);
    egg->SetHitTest(HitTest);
  }
}

void TfrmGoldEggForm::ResetEggs() {
  // A game cut short leaves no step behind to play over the fresh one.
  FSteps.Clear();
  FSteps.SetEnabled(false);
  TNewEggSkinMng& s = *FSkin;
  for (int k = 0; k < 3; ++k) {
    s.Ani_No[k]->SetVisible(false);
    s.Ani_No[k]->SetActive(false);
    s.Ani_No[k]->Setv4Index(1);
    TvgPngAni* egg = s.Ani_Egg[k];
    egg->SetVisible(true);
    egg->SetActive(true);
    egg->SetEnabled(true);
    egg->SetHitTest(true);
    egg->SetCursor(kCursorReady);
    s.Ani_Award[k]->SetVisible(false);
    s.Ani_Award[k]->SetActive(false);
    s.Ani_Award[k]->Setv4Index(0);
  }
  Run(s.Ani_bg, true);
  ShowObj(s.Img_havegold, false);
  ShowObj(s.Img_try, false);
  Run(s.Img_gold, false);
  s.B_Try->SetVisible(false);
  s.B_Start->SetVisible(false);
  s.B_His->SetVisible(false);
  s.B_Start->SetEnabled(false);
}

void TfrmGoldEggForm::SmashEgg(int Index) {
  if (Index < 0 || Index > 2) return;
  // DoPack takes the egg to animate from here, as it reads no egg index from the result packet.
  FCurrentEgg = Index;
  // Locks all three eggs, so a second click cannot send another request while the first is being
  // answered or played.
  for (TvgPngAni* egg : FSkin->Ani_Egg) egg->SetHitTest(false);
  PlaySound(u"click.wav");
  if (auto* room = dynamic_cast<TfrmRoomForm*>(OwnerForm())) room->RoomNet().SendSmashEgg(static_cast<Cardinal>(Index));
}

void TfrmGoldEggForm::PlaySound(const char16_t* Name) {
  // A checked sound button means mute, and this also silences the OnPlay hook.
  if (FSkin->B_Sound->IsChecked()) return;
  const Utf8String file =
      plat::ResolvePath(plat::FromUtf8(FTables.Session.AppPath) + u"GoldEgg\\sound\\" + Name);
  if (OnPlay) OnPlay(file);
  else FSkin->PlaySoundNow(plat::Utf8ToAnsi(file), 0, false);
}

void TfrmGoldEggForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  if (!Data) return;
  if (Cmd == kCmdSmashNotice) {
    // The exact length is tested first, so the read at kUserAt stays inside the data. Notices for
    // other users are ignored.
    if (Len != kSmashNoticeSize || dbconfig::GetU32({Data, std::size_t(Len)}, kUserAt) != FTables.Session.UserID) return;
    FNotice.assign(Data, Data + Len);
    return;
  }
  if (Cmd != kCmdSmashResult || Len != kSmashResultSize) return;
  // A new result replaces whatever is left of the previous sequence, even when it turns out to be
  // a refusal.
  FSteps.Clear();
  FSteps.SetEnabled(false);
  const Byte result = Data[kResultAt];
  // Code 2 means too little money and higher codes are errors. Codes 0 and 1 both go on to play a
  // sequence.
  if (result == 2) {
    v4Func.ShowMessageBox(u"澜石币不足");
    FSkin->B_Start->SetEnabled(true);
    FSkin->B_Start->SetHitTest(false);
    return;
  }
  if (result > 1) {
    v4Func.ShowMessageBox(u"Error!");
    return;
  }
  const Cardinal user = dbconfig::GetU32({Data, std::size_t(Len)}, kUserAt);
  const double prize = dbconfig::GetF64({Data, std::size_t(Len)}, kPrizeAt), balance = dbconfig::GetF64({Data, std::size_t(Len)}, kBalanceAt);
  // NaN or infinity must not reach the stored balance or the rounding in SetNumber.
  if (!std::isfinite(prize) || !std::isfinite(balance)) {
    plat::LogLine("golden egg: a result without finite amounts dropped");
    return;
  }
  // The stored balance changes only when the packet names the own user. It is set before
  // RefreshMoney, so the room can show the new amount.
  if (user == FTables.Session.UserID) {
    FTables.Users.SetUserMoney(user, balance);
    if (FRoom) FRoom->RefreshMoney();
  }
  SetNumber(FSkin->N_UserMoney, balance);
  SetNumber(FSkin->N_Gold, prize);
  const auto egg = static_cast<Cardinal>(FCurrentEgg);
  // The egg index travels with each step instead of being read from FCurrentEgg when the step
  // runs. A win smashes at 0 ms, shows the prize at 500, the gold at 1650 and ends at 2450; a loss
  // shows its plate at 500 and ends at 1300.
  FSteps.AddEvent(0, this, [this](void*, Integer k) { ShowSmashed(k); }, egg);
  // Code 0 with a prize of 0 still plays the losing steps.
  if (result == 0 && prize != 0) {
    FSteps.AddEvent(kPrizeMs, this, [this](void*, Integer k) { ShowPrize(k); }, egg);
    FSteps.AddEvent(kGoldMs, this, [this](void*, Integer k) { ShowGold(k); }, egg);
  } else {
    FSteps.AddEvent(kPrizeMs, this, [this](void*, Integer) { ShowTry(); }, egg);
  }
  FSteps.AddEvent(kTryMs, this, [this](void*, Integer) { EndGame(); }, egg);
  FSteps.SetEnabled(true);
}

void TfrmGoldEggForm::ShowSmashed(int Egg) {
  if (Egg < 0 || Egg > 2) return;
  TNewEggSkinMng& s = *FSkin;
  s.Ani_Egg[Egg]->SetVisible(false);
  s.Ani_Egg[Egg]->SetActive(false);
  s.Ani_No[Egg]->SetVisible(true);
  s.Ani_No[Egg]->SetActive(true);
}

void TfrmGoldEggForm::ShowPrize(int Egg) {
  if (Egg < 0 || Egg > 2) return;
  TNewEggSkinMng& s = *FSkin;
  PlaySound(u"win.wav");
  s.Ani_No[Egg]->SetVisible(false);
  s.Ani_No[Egg]->SetActive(false);
  s.Ani_Award[Egg]->SetVisible(true);
  s.Ani_Award[Egg]->SetActive(true);
}

void TfrmGoldEggForm::ShowGold(int Egg) {
  if (Egg < 0 || Egg > 2) return;
  TNewEggSkinMng& s = *FSkin;
  // Stops the award animation but leaves it visible behind the gold.
  s.Ani_Award[Egg]->SetActive(false);
  ShowObj(s.Img_havegold, true);
  Run(s.Img_gold, true);
}

void TfrmGoldEggForm::ShowTry() {
  ShowObj(FSkin->Img_try, true);
  PlaySound(u"lose.wav");
}

// Last step of both sequences: the eggs remain locked, and the try button leads to the next round.
void TfrmGoldEggForm::EndGame() {
  FSkin->B_Start->SetVisible(false);
  FSkin->B_Start->SetEnabled(false);
  FSkin->B_Try->SetVisible(true);
}

void TfrmGoldEggForm::B_CloseClick() {
  // Resetting before hiding also drops pending steps, so no animation or sound runs on in a closed
  // window.
  ResetEggs();
  EnableEggs(true);
  FSkin->B_Start->SetVisible(false);
  FSkin->B_Start->SetEnabled(false);
  Hide();
}

void TfrmGoldEggForm::B_MinClick() {
  // The whole program goes to the task bar: this window, the room window
  // under it, the hall and every other window shown.
  plat::Form::MinimizeAll();
}

void TfrmGoldEggForm::B_TryClick() {
  ResetEggs();
  EnableEggs(true);
  FSkin->B_Start->SetVisible(false);
  FSkin->B_Start->SetEnabled(false);
}

void TfrmGoldEggForm::B_StartClick() {
  EnableEggs(true);
  FSkin->B_Start->SetVisible(false);
  FSkin->B_Start->SetEnabled(false);
}

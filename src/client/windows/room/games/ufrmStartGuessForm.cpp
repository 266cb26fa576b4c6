/*
 * Collects a fist and a stake for a new challenge. The buttons go through SetFist and SetStake,
 * which store the choice and show its picture; B_StartGuessClick then checks both choices and the
 * balance before it sends the request through the owning room form.
 */
#include "ufrmStartGuessForm.h"

#include "uCommon.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "window.h"

TfrmStartGuessForm::TfrmStartGuessForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables)
    : TRoomPartForm("TfrmStartGuessForm", Owner, u"猜拳", 260, 200), FRoom(Room), FTables(Tables) {
  FSkin = std::make_unique<TStartGuessSkinMng>(nullptr);
  FSkin->LoadStartGuessSkin(*this);
  TStartGuessSkinMng& s = *FSkin;
  GetWindow().SetTaskbarEntry(false);
  s.B_Rock->OnClick = [this](TvgObject*) { SetFist(0); };
  s.B_Scissors->OnClick = [this](TvgObject*) { SetFist(1); };
  s.B_Paper->OnClick = [this](TvgObject*) { SetFist(2); };
  s.B_1W->OnClick = [this](TvgObject*) { SetStake(10000); };
  s.B_10W->OnClick = [this](TvgObject*) { SetStake(100000); };
  s.B_100W->OnClick = [this](TvgObject*) { SetStake(1000000); };
  s.B_1000W->OnClick = [this](TvgObject*) { SetStake(10000000); };
  s.B_1E->OnClick = [this](TvgObject*) { SetStake(100000000); };
  s.B_StartGuess->OnClick = [this](TvgObject*) { B_StartGuessClick(); };
  // Goes through SetStake although the field already starts at 100000, because only the call shows
  // the matching picture.
  SetStake(100000);
  for (TvgVisualObject* f : {s.Img_Rock, s.Img_Scissors, s.Img_Paper})
    if (f) f->SetVisible(false);
}

TfrmStartGuessForm::~TfrmStartGuessForm() = default;

void TfrmStartGuessForm::SetFist(Cardinal Fist) {
  FFist = Fist;
  TStartGuessSkinMng& s = *FSkin;
  TvgVisualObject* const pics[] = {s.Img_Rock, s.Img_Scissors, s.Img_Paper};
  // kNoFist is 3 and matches no index, so passing it hides all three pictures.
  for (Cardinal i = 0; i < 3; ++i)
    if (pics[i]) pics[i]->SetVisible(i == Fist);
}

void TfrmStartGuessForm::SetStake(double Stake) {
  FStake = Stake;
  TStartGuessSkinMng& s = *FSkin;
  const std::pair<double, TvgVisualObject*> pics[] = {
      {10000, s.Img_1W}, {100000, s.Img_10W}, {1000000, s.Img_100W}, {10000000, s.Img_1000W}, {100000000, s.Img_1E}};
  // Exact comparison works because the buttons pass the same whole numbers as this table. Another
  // amount hides every picture.
  for (const auto& [v, pic] : pics)
    if (pic) pic->SetVisible(v == Stake);
}

void TfrmStartGuessForm::B_StartGuessClick() {
  // The stake buttons never set 0; only a direct SetStake(0) leads here.
  if (FStake == 0) {
    v4Func.ShowMessageBox(u"请选择彩金筹码");
    return;
  }
  if (FFist == kNoFist) {
    v4Func.ShowMessageBox(u"请选择您想出的拳法(石头 剪子 布)");
    return;
  }
  // A balance equal to the stake is enough. With too little money the window stays open and keeps
  // the choices.
  if (FTables.Users.GetUserMoney(FTables.Session.UserID) >= FStake) {
    if (auto* room = dynamic_cast<TfrmRoomForm*>(OwnerForm())) room->RoomNet().SendStartGuess(FFist, FStake);
    Hide();
  } else if (FRoom) {
    FRoom->AddHint(u"虚拟币不足,请充值...");
  }
}

// Unlike the accept window, this one has no guard time and hides on the first loss of focus.
void TfrmStartGuessForm::ActivationChanged(bool active, plat::Form*) {
  if (!active && Visible()) Hide();
}

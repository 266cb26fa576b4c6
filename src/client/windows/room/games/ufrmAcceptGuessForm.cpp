/*
 * Answers one rock-paper-scissors challenge at a time. ShowGuess stores the stake and starts the
 * focus guard, ShowAt places and shows the window, and a fist button ends in Accept, which checks
 * the balance and sends the answer through the owning room form.
 */
#include "ufrmAcceptGuessForm.h"

#include "uCommon.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "window.h"

TfrmAcceptGuessForm::TfrmAcceptGuessForm(plat::Form* Owner, const TRoomTables& Tables)
    : TRoomPartForm("TfrmAcceptGuessForm", Owner, u"应战", 260, 110), FTables(Tables) {
  FSkin = std::make_unique<TAcceptGuessSkinMng>(nullptr);
  FSkin->LoadAcceptGuessSkin(*this);
  TAcceptGuessSkinMng& s = *FSkin;
  GetWindow().SetTaskbarEntry(false);
  for (TvgVisualObject* p : {s.Img_1W, s.Img_10W, s.Img_100W, s.Img_1000W, s.Img_1E})
    if (p) p->SetVisible(false);
  // Fists are numbered 0 rock, 1 scissors and 2 paper, the same numbers the start window sends.
  s.B_Rock->OnClick = [this](TvgObject*) { Accept(0); };
  s.B_Scissors->OnClick = [this](TvgObject*) { Accept(1); };
  s.B_Paper->OnClick = [this](TvgObject*) { Accept(2); };
}

TfrmAcceptGuessForm::~TfrmAcceptGuessForm() = default;

void TfrmAcceptGuessForm::ShowGuess(double Stake) {
  FCloseOnDeactivate = false;
  FStake = Stake;
  TAcceptGuessSkinMng& s = *FSkin;
  const std::pair<double, TvgVisualObject*> pics[] = {
      {10000, s.Img_1W}, {100000, s.Img_10W}, {1000000, s.Img_100W}, {10000000, s.Img_1000W}, {100000000, s.Img_1E}};
  bool known = false;
  for (const auto& [v, pic] : pics) known = known || v == Stake;
  if (known)
    for (const auto& [v, pic] : pics)
      if (pic) pic->SetVisible(v == Stake);
  // The click that opened the window may still deactivate it: the window
  // closes on losing the focus only once that has passed.
  TsTimerEvent* ev = FSkin->EventMng();
  // Drops a guard still pending from an earlier opening, which would otherwise end this opening's
  // guard too soon.
  ev->Clear();
  ev->AddEvent(kFocusGuardMs, this, [this](void*, Integer) {
    FCloseOnDeactivate = true;
    if (Visible()) Show();
  }, 0);
  ev->SetEnabled(true);
}

void TfrmAcceptGuessForm::ShowAt(int X, int Y) {
  // At a size of 260 by 110, the point (500, 400) gives left 370 and top 285.
  SetBounds(X - Width() / 2, Y - Height() - 5, Width(), Height());
  ShowPart();
}

void TfrmAcceptGuessForm::Accept(Cardinal Fist) {
  // A balance equal to the stake is enough. A refusal leaves the window open.
  if (FTables.Users.GetUserMoney(FTables.Session.UserID) >= FStake) {
    if (auto* room = dynamic_cast<TfrmRoomForm*>(OwnerForm())) room->RoomNet().SendAcceptGuess(Fist);
    Hide();
  } else {
    v4Func.ShowMessageBox(u"金币不足！请充值！");
  }
}

void TfrmAcceptGuessForm::ActivationChanged(bool active, plat::Form*) {
  if (!active && FCloseOnDeactivate && Visible()) Hide();
}

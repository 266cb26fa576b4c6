#include "uQuitForm.h"

#include "loop.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uFrame.h"
#include "vg_visual.h"
#include "window.h"

TfrmQuitForm::TfrmQuitForm(plat::Form* Hall) : FHall(Hall) {
  if (FHall) FHallAlive = FHall->Watch();
  FSkin = std::make_unique<TQuitFormSkinMng>(nullptr);
  FSkin->LoadQuitSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  FSkin->B_Close->OnClick = [this](TvgObject*) { Close(); };
  FSkin->B_Quit->OnClick = [this](TvgObject*) { B_QuitClick(); };
  FSkin->B_Tray->OnClick = [this](TvgObject*) { B_TrayClick(); };
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
}

TfrmQuitForm::~TfrmQuitForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmQuitForm::ShowDialog() {
  CentreOnScreen(*this);
  Show();
}

void TfrmQuitForm::B_QuitClick() {
  Close();
  // The program's loops unwind and the normal shutdown follows.
  plat::RequestQuit();
}

void TfrmQuitForm::B_TrayClick() {
  if (FHall && !FHallAlive.expired()) {
    // A hidden hall comes back only through the tray icon: where the
    // desktop shows none, the hall is minimised instead.
    if (Common && Common->TrayIcon && Common->TrayIcon->InTrayArea()) FHall->Hide();
    else FHall->GetWindow().Minimize();
  }
  Close();
}

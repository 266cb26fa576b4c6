// The quit dialog of the hall: B_Quit ends the program, B_Tray sends the
// hall to the tray (the client goes on there; the tray menu brings the hall
// back; where the desktop shows no tray icon the hall is minimised
// instead), B_Close only closes the dialog.
//
// Entry point: the hall makes one TfrmQuitForm(&hall) on first use, keeps
// it, and calls ShowDialog() each time (not modal). The dialog does not own
// the hall; it notices when the hall is freed first. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uDialogSkinMng.h"

class TfrmQuitForm : public plat::Form {
 public:
  // Loads the skin (FormCreate); throws ESkinError when it cannot be used.
  explicit TfrmQuitForm(plat::Form* Hall);
  ~TfrmQuitForm() override;

  // Shows the dialog centred on the screen, on top, not modally.
  void ShowDialog();
  void B_QuitClick();
  void B_TrayClick();

  TQuitFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TQuitFormSkinMng> FSkin;
  plat::Form* FHall;
  std::weak_ptr<const void> FHallAlive;
};

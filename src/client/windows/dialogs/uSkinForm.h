// The theme chooser: a picture per background theme (p0, p1, ... in the
// skin, each carrying the background picture's file name in its tag
// string). A click gives every registered window background that picture,
// keeps the choice in the configuration and takes the dominant colour of
// the chooser's own background.
//
// Entry point: the hall (and the room window) make one TfrmSkinForm on
// first use, keep it, and call ShowDialog() each time (not modal). GUI
// thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uDialogSkinMng.h"

class TfrmSkinForm : public plat::Form {
 public:
  // Loads the skin (FormCreate); throws ESkinError when it cannot be used.
  explicit TfrmSkinForm(plat::Form* Owner = nullptr);
  ~TfrmSkinForm() override;

  // Shows the chooser centred on the screen, on top, not modally.
  void ShowDialog();
  // What a click on a theme picture does.
  void ChooseTheme(TvgObject* Sender);

  TSkinFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TSkinFormSkinMng> FSkin;
};

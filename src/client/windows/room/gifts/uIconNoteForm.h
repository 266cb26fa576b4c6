// The legend of the user-list icons: a fixed picture (Img_IconNote) in a
// scrolled box; B_Close hides it. The room window makes it on the first
// click of its B_IconNote button and places it beside the button.
// GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uIconNoteFormSkinMng.h"
#include "uRoomPart.h"

class TIconNoteForm : public plat::Form, public TRoomPartLog {
 public:
  // Throws ESkinError when the skin cannot be used.
  explicit TIconNoteForm(plat::Form* Owner);
  ~TIconNoteForm() override;
  // Shows and activates the window.
  void ShowPart();

  TIconNoteFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TIconNoteFormSkinMng> FSkin;
};

/*
 * Builds the legend window from its skin on construction, hides it through B_Close and reports the
 * skin's background before freeing the skin.
 */
#include "uIconNoteForm.h"

#include "uDialogPlace.h"
#include "vg_objects.h"
#include "window.h"

TIconNoteForm::TIconNoteForm(plat::Form* Owner) : TRoomPartLog("TIconNoteForm") {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TIconNoteFormSkinMng>(nullptr);
  FSkin->LoadIconNoteSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  FSkin->B_Close->OnClick = [this](TvgObject*) { Close(); };
  GetWindow().SetTitle(u"图标说明");
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
}

TIconNoteForm::~TIconNoteForm() {
  // Has to precede the reset, because bg is read through FSkin.
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TIconNoteForm::ShowPart() {
  Note("Show");
  Show(plat::Activation::Activate);
}

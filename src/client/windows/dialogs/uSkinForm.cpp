/*
 * Shows the theme pictures and passes the clicked one's tag string to dm as the new background.
 * Closing uses the form's ordinary Close(), so the same object can be shown again.
 */
#include "uSkinForm.h"

#include "text.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_visual.h"
#include "window.h"

TfrmSkinForm::TfrmSkinForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TSkinFormSkinMng>(nullptr);
  FSkin->LoadSkinFormSkin(*this);
  FSkin->B_Close->OnClick = [this](TvgObject*) { Close(); };
  // This window keeps its own look: no shared style.
  DialogSkinCreated(this, *FSkin, FSkin->bg, false);
  for (TvgVisualObject* p : FSkin->Themes) p->OnClick = [this](TvgObject* Sender) { ChooseTheme(Sender); };
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
}

TfrmSkinForm::~TfrmSkinForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmSkinForm::ShowDialog() {
  CentreOnScreen(*this);
  Show();
}

void TfrmSkinForm::ChooseTheme(TvgObject* Sender) {
  // A picture without a tag string names no background, so its click is ignored.
  if (!dm || !Sender || Sender->TagString().empty()) return;
  dm->SetSkinBg(plat::FromAnsi(Sender->TagString()));
  // The colours of the windows follow the picture the chooser now shows.
  const auto* bg = dynamic_cast<const TvgPngPanel*>(FSkin->bg);
  // SetSkinBg has to run first, because the picture is looked up by the panel's current resource
  // name. Without a panel or a picture the colours stay as they are.
  if (TvgBitmap* pic = bg ? vgV4Picture(bg->v4ResName()) : nullptr) dm->CalcMajorColor(*pic);
}

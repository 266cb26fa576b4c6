/*
 * Builds the skinned hint window, registers its background with dm for the window's lifetime, and
 * centres it over another form on request.
 */
#include "ufrmWaitForm.h"

#include "uDm.h"
#include "uQuillet_Intf.h"
#include "vg_objects.h"
#include "window.h"

TfrmWaitForm::TfrmWaitForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  GetWindow().SetTitle(u"请稍候");
  GetWindow().SetTaskbarEntry(false);
  FSkin = std::make_unique<TWaitFormSkinMng>(nullptr);
  FSkin->LoadWaitSkin(*this);
  if (dm) dm->AddSkinBg(FSkin->bg);
  FSkin->B_Close->OnClick = [this](TvgObject*) { SetVisible(false); };
  FSkin->B_Cancel->OnClick = [this](TvgObject*) { SetVisible(false); };
  FSkin->EventMng()->SetEnabled(false);
  SetVisible(false);
}

TfrmWaitForm::~TfrmWaitForm() {
  // Has to precede the reset, because bg is reached through FSkin.
  if (dm && FSkin) dm->RemoveSkinBg(FSkin->bg);
  FSkin.reset();
}

TsTimerEvent* TfrmWaitForm::EventMng() const { return FSkin->EventMng(); }

void TfrmWaitForm::SetHint(const UnicodeString& Text) {
  if (FSkin->L_Hint) FSkin->L_Hint->SetText(Text);
}

void TfrmWaitForm::ShowOver(const plat::Form& Over) {
  // A 300-wide box over a 1000-wide form at Left 100 lands at 100 + 350 = 450; a box larger than
  // the form overhangs it evenly.
  SetBounds(Over.Left() + (Over.Width() - Width()) / 2, Over.Top() + (Over.Height() - Height()) / 2, Width(),
            Height());
  GetWindow().SetTopMost(true);
  SetVisible(true);
}

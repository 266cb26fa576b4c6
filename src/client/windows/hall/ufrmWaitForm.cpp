#include "ufrmWaitForm.h"

#include "uDm.h"
#include "uQuillet_Intf.h"
#include "vg_objects.h"

TfrmWaitForm::TfrmWaitForm(plat::Control* Parent) {
  SetVisible(false);
  SetParent(Parent);
  FSkin = std::make_unique<TWaitFormSkinMng>(nullptr);
  FSkin->LoadWaitSkin(*this);
  if (dm) dm->AddSkinBg(FSkin->bg);
  FSkin->B_Close->OnClick = [this](TvgObject*) { SetVisible(false); };
  FSkin->B_Cancel->OnClick = [this](TvgObject*) { SetVisible(false); };
  FSkin->EventMng()->SetEnabled(false);
}

TfrmWaitForm::~TfrmWaitForm() {
  if (dm && FSkin) dm->RemoveSkinBg(FSkin->bg);
  FSkin.reset();
}

TsTimerEvent* TfrmWaitForm::EventMng() const { return FSkin->EventMng(); }

void TfrmWaitForm::SetHint(const UnicodeString& Text) {
  if (FSkin->L_Hint) FSkin->L_Hint->SetText(Text);
}

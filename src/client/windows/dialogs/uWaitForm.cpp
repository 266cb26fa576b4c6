/*
 * Lays a skinned box over a parent control and shows or hides it there. The methods work on FSkin,
 * which is itself the child control.
 */
#include "uWaitForm.h"

#include "uDialogPlace.h"
#include "vg_objects.h"
#include "vg_visual.h"

TfrmWaitForm::TfrmWaitForm(plat::Control& Parent) : FParent(Parent) {
  FSkin = std::make_unique<TWaitFormSkinMng>(nullptr);
  FSkin->LoadWaitSkin(Parent);
  // The box is no form, so the style call gets a null one.
  DialogSkinCreated(nullptr, *FSkin, FSkin->bg);
  OnClose = [this] { Hide(); };
  FSkin->B_Close->OnClick = [this](TvgObject*) {
    // OnClose is read at each click, so it can be replaced later without binding the buttons
    // again; an empty one does nothing.
    if (OnClose) OnClose();
  };
  FSkin->B_Cancel->OnClick = [this](TvgObject*) {
    if (OnClose) OnClose();
  };
}

TfrmWaitForm::~TfrmWaitForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmWaitForm::SetHint(const UnicodeString& Text) {
  if (FSkin->L_Hint) FSkin->L_Hint->SetText(Text);
}

void TfrmWaitForm::ShowCentred() {
  // Last among the parent's children: painted on top, first to take input.
  FSkin->SetParent(nullptr);
  FSkin->SetParent(&FParent);
  const int w = FSkin->Width(), h = FSkin->Height();
  // Centred in the parent's own coordinates: a box 300 wide in a parent of 1000 starts at 350.
  FSkin->SetBounds((FParent.Width() - w) / 2, (FParent.Height() - h) / 2, w, h);
  FSkin->SetVisible(true);
}

void TfrmWaitForm::Hide() { FSkin->SetVisible(false); }

bool TfrmWaitForm::Visible() const { return FSkin->Visible(); }

TsTimerEvent* TfrmWaitForm::EventMng() { return FSkin->EventMng(); }

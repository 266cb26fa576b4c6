/*
 * Connects the skin's buttons to the modal result and carries the receiver and the amount between
 * caller and skin as plain text; nothing here parses or checks the amount.
 */
#include "ufrmCheckForm.h"

#include <string>

#include "text.h"
#include "uDialogPlace.h"
#include "vg_objects.h"
#include "window.h"

TfrmCheckForm::TfrmCheckForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TCheckFormSkinMng>(nullptr);
  FSkin->LoadCheckSkin(*this);
  TCheckFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  // E_Money may be absent from the skin: FMoney then stays null, Amount gives an empty text and
  // SetAmount does nothing.
  if (s.E_Money) FMoney = &s.Edit("E_Money");
  s.B_OK->OnClick = [this](TvgObject*) { SetModalResult(plat::mrOk); };
  s.B_Cancel->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  GetWindow().SetTitle(u"支票");
  GetWindow().SetTaskbarEntry(false);
}

TfrmCheckForm::~TfrmCheckForm() {
  // Takes bg from the skin, so this must run before the reset below.
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmCheckForm::SetReceiver(const UnicodeString& NickName, Cardinal UserID) {
  if (FSkin->L_NickName) FSkin->L_NickName->SetText(NickName + u"(" + plat::U(std::to_string(UserID)) + u")");
}

UnicodeString TfrmCheckForm::Amount() const { return FMoney ? FMoney->Text() : UnicodeString(); }

void TfrmCheckForm::SetAmount(const UnicodeString& Text) {
  if (FMoney) FMoney->SetText(Text);
}

int TfrmCheckForm::ShowModal() {
  CentreOnScreen(*this);
  if (FMoney) FMoney->SetFocus();
  return plat::Form::ShowModal();
}

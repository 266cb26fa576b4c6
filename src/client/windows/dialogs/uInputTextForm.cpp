/*
 * Asks for a text in a modal dialog, in a one-line and a memo variant that share one base class.
 * Execute builds the form on the stack, ShowInput fills the skin's controls and blocks in
 * ShowModal, and the OK handler copies E_Input into FInputText before it sets the modal result. A
 * skin has to be loaded before Bind(), which reaches straight into its buttons.
 */
#include "uInputTextForm.h"

#include "uDialogPlace.h"
#include "vg_memo.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "window.h"

namespace {

template <class TForm>
bool AskWith(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text) {
  TForm form;
  // Text is written only after OK, so a cancel or an ESkinError from the constructor leaves the
  // caller's string as it was.
  if (form.ShowInput(Caption, Hint, Text) != plat::mrOk) return false;
  Text = form.InputText();
  return true;
}

}  // namespace

TfrmInputTextForm::TfrmInputTextForm(plat::Form* Owner)
    : TfrmInputTextForm(Owner, std::make_unique<TInputTextFormSkinMng>(nullptr)) {
  // The delegated constructor has already finished here, so an ESkinError from this load still
  // runs the destructor.
  FSkin->LoadInputSkin(*this);
  Bind();
  // Enter in the one-line box is the OK button (the memo keeps its line
  // breaks).
  FSkin->E_Input->OnKeyDown = [this](TComponent*, Word& Key, char16_t& KeyChar, TShiftState) {
    if (Key != plat::kVkReturn) return;
    // Zeroed so that the Enter used as OK is not passed on as a key or a character.
    Key = 0;
    KeyChar = 0;
    FInputText = FSkin->E_Input->Text();
    SetModalResult(plat::mrOk);
  };
}

// Takes the binder from the caller so that each dialog can bring its own skin class; loading it
// and calling Bind() is left to the public constructors.
TfrmInputTextForm::TfrmInputTextForm(plat::Form* Owner, std::unique_ptr<TInputTextFormSkinMng> Skin)
    : FSkin(std::move(Skin)) {
  SetOwnerForm(Owner);
}

TfrmInputTextForm::~TfrmInputTextForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmInputTextForm::Bind() {
  TInputTextFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  s.B_OK->OnClick = [this](TvgObject*) {
    FInputText = FSkin->E_Input->Text();
    SetModalResult(plat::mrOk);
  };
  s.B_Cancel->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
  s.B_Close->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
}

int TfrmInputTextForm::ShowInput(const UnicodeString& Caption, const UnicodeString& Hint,
                                 const UnicodeString& Text) {
  TInputTextFormSkinMng& s = *FSkin;
  // The caption and hint labels may be absent from a skin; E_Input may not.
  if (s.L_Caption) s.L_Caption->SetText(Caption);
  if (s.L_Hint) s.L_Hint->SetText(Hint);
  s.E_Input->SetText(Text);
  GetWindow().SetTitle(Caption);
  CentreOnScreen(*this);
  FSkin->SetFocus();
  s.E_Input->SetFocus();
  return ShowModal();
}

bool TfrmInputTextForm::Execute(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text) {
  return AskWith<TfrmInputTextForm>(Caption, Hint, Text);
}

TfrmInputMemoForm::TfrmInputMemoForm(plat::Form* Owner)
    : TfrmInputTextForm(Owner, std::make_unique<TInputMemoFormSkinMng>(nullptr)) {
  // MemoSkin() downcasts the base's skin, which holds because this constructor passed in a
  // TInputMemoFormSkinMng.
  MemoSkin().LoadMemoSkin(*this);
  Bind();
  MemoSkin().B_RoomLink->OnClick = [this](TvgObject*) { B_RoomLinkClick(); };
}

void TfrmInputMemoForm::B_RoomLinkClick() {
  // The memo keeps its caret while the button has the focus.
  MemoSkin().Memo->SetSelText(kRoomLink);
}

bool TfrmInputMemoForm::Execute(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text) {
  return AskWith<TfrmInputMemoForm>(Caption, Hint, Text);
}

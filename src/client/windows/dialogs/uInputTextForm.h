// The one-line and multi-line input dialogs: a caption, a hint and a text
// box; B_OK accepts the text, B_Cancel and B_Close cancel. The memo dialog
// adds B_RoomLink, which types "[RoomLink]" at the caret (a broadcast shows
// it as a link to the room).
//
// Entry points:
//   TfrmInputTextForm::Execute(Caption, Hint, Text)  one line
//   TfrmInputMemoForm::Execute(Caption, Hint, Text)  several lines
// each shows its dialog modally and returns true with Text replaced by the
// accepted text on OK, false with Text as it was otherwise.
// TCommon.InputText and InputMemo reach them through the client's dialog
// backend (uSkinDialogs.h).
//
// A dialog lives for one question; its creator owns it. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uDialogSkinMng.h"

class TfrmInputTextForm : public plat::Form {
 public:
  // Loads the skin (FormCreate); throws ESkinError when it cannot be used.
  explicit TfrmInputTextForm(plat::Form* Owner = nullptr);
  ~TfrmInputTextForm() override;

  // Puts the three texts into the dialog, shows it modally and returns the
  // modal result (plat::mrOk or plat::mrCancel); on OK InputText() holds
  // the text of E_Input.
  int ShowInput(const UnicodeString& Caption, const UnicodeString& Hint, const UnicodeString& Text);
  const UnicodeString& InputText() const { return FInputText; }
  static bool Execute(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text);

  TInputTextFormSkinMng& Skin() { return *FSkin; }

 protected:
  explicit TfrmInputTextForm(plat::Form* Owner, std::unique_ptr<TInputTextFormSkinMng> Skin);
  // Binds the buttons common to both dialogs once the skin is loaded.
  void Bind();

 private:
  std::unique_ptr<TInputTextFormSkinMng> FSkin;
  UnicodeString FInputText;
};

class TfrmInputMemoForm : public TfrmInputTextForm {
 public:
  static constexpr const char16_t* kRoomLink = u"[RoomLink]";

  explicit TfrmInputMemoForm(plat::Form* Owner = nullptr);
  void B_RoomLinkClick();
  static bool Execute(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text);

  TInputMemoFormSkinMng& MemoSkin() { return static_cast<TInputMemoFormSkinMng&>(Skin()); }
};

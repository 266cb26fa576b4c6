// The room announcement editor ("临时公告", scene skin): rich text with
// emoticons and a font, sent as the room broadcast 20113 that every user in
// the room sees. Opened empty from the chat bar's announcement button, or
// with a title and a thank-you, welcome or congratulation text from a link
// of a chat view (read-only for a user without the right to announce).
//
// Borderless and above other windows; not modal: every opening makes a new
// window, several may be open. Ctrl+Enter sends, plain Enter adds nothing.
// GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uRoomMessageFormSkinMng.h"

class TCommon;
class TEmotionForm2;
class TRoom3NetMng;
class TvgVclRichEdit;

class TfrmRoomMessageForm : public plat::Form {
 public:
  // What the room server takes of a broadcast, in code-page bytes.
  static constexpr std::size_t kMaxBytes = 800;
  // The picker opens this far below the emoticon button.
  static constexpr int kPickerGapY = 10;

  // Net sends (null: nothing goes out, logged); Picker is the room's
  // shared emoticon picker (null: the button does nothing). Loads the skin
  // (throws ESkinError when it cannot be used).
  TfrmRoomMessageForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng* Net, TEmotionForm2* Picker);
  ~TfrmRoomMessageForm() override;

  // The title label, the text at the caret and, when ReadOnly, an editor
  // that takes no typing (the text can only be sent).
  void Prefill(const UnicodeString& Title, const UnicodeString& Text, bool ReadOnly);
  bool ReadOnly() const { return FReadOnly; }

  void B_SendClick();
  void B_FontClick();
  void B_EmotionClick();

  TvgVclRichEdit& Editor() const;
  TRoomMessageFormSkinMng& Skin() { return *FSkin; }

 private:
  void FocusEditor();

  TCommon& FSession;
  TRoom3NetMng* FNet;
  TEmotionForm2* FPicker;
  std::unique_ptr<TRoomMessageFormSkinMng> FSkin;
  bool FReadOnly = false;
};

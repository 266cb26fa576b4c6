// The automatic-reply editor: the one rich-text reply the client sends by
// itself to every chat message addressed to the user while the automatic
// reply is on. At most 100 "word" units are typed (characters, two for a
// picture; emoticons from the picker still go in); L_Num shows what is
// left. OK keeps the reply in the session as chat XML; Close and Cancel
// keep the previous one.
//
// Modal; made for one use by the chat bar's automatic-reply switch. GUI
// thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uAutoReplyFormSkinMng.h"

class TCommon;
class TEmotionForm2;
class TvgVclRichEdit;

class TfrmAutoReplyForm : public plat::Form {
 public:
  // Typing stops at this word length.
  static constexpr std::int32_t kMaxWords = 100;
  // A longer reply (chat XML, UTF-16 units) could never be sent.
  static constexpr std::size_t kMaxXml = 800;
  static constexpr int kPickerGapY = 10;

  // Loads the skin (throws ESkinError when it cannot be used) and the
  // stored reply; Picker is the room's shared one (null: the button does
  // nothing).
  TfrmAutoReplyForm(plat::Form* Owner, TCommon& Session, TEmotionForm2* Picker);
  ~TfrmAutoReplyForm() override;

  // Shows the editor modally; true when OK kept a reply.
  bool Execute();

  void B_OKClick();
  void B_EmotionClick();
  void E_MessageChange();

  TvgVclRichEdit& Editor() const;
  TAutoReplyFormSkinMng& Skin() { return *FSkin; }

 private:
  TCommon& FSession;
  TEmotionForm2* FPicker;
  std::unique_ptr<TAutoReplyFormSkinMng> FSkin;
};

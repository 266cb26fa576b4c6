// The editor of one timed broadcast (scene skin): title, interval and text,
// shown modally by the list window; mrOk when confirmed. The emoticon
// button adds the chosen picture to the text as a line of HTML.
//
// Made for one use by its list window. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uRoomMessageForm2SkinMng.h"
#include "uTimerMessages.h"

class TEmotionForm2;

class TfrmRoomMessageForm2 : public plat::Form {
 public:
  // The picker is the room's shared one (null: the button does nothing).
  // Loads the skin (throws ESkinError when it cannot be used).
  TfrmRoomMessageForm2(plat::Form* Owner, TEmotionForm2* Picker);
  ~TfrmRoomMessageForm2() override;

  void SetItem(const TTimerMessageItem& Item);
  TTimerMessageItem Item();
  // Shows modally, starting with Item; true and Item changed on OK.
  bool Execute(TTimerMessageItem& Item);

  void B_EmotionClick();
  // The line an emoticon adds to the text.
  static UnicodeString EmotionLine(Integer Number);

  TRoomMessageForm2SkinMng& Skin() { return *FSkin; }

 private:
  UnicodeString Text(TvgVisualObject* Obj, const char* Name);
  void SetText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Value);

  std::unique_ptr<TRoomMessageForm2SkinMng> FSkin;
  TEmotionForm2* FPicker;
};

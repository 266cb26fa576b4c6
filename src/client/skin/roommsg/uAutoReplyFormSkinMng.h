// Skin binder of the automatic-reply editor (skin\ui\AutoReplyForm.UI):
// bg, the buttons and the rich-text editor E_Message are required; the
// characters-left label L_Num and the decoration are optional. Owned by its
// form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgRichEdit;
class TvgText;

class TAutoReplyFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\AutoReplyForm.UI";
  explicit TAutoReplyFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadAutoReplySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgRichEdit* E_Message = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_Emotion = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgText* L_Num = nullptr;
  TvgVisualObject* Text3 = nullptr;
};

// Skin binder of the quick-reply list (skin\ui\FastReplyForm.UI): bg and
// the five buttons are required, the list box List_Message is optional.
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgListBox;

class TFastReplyFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\FastReplyForm.UI";
  explicit TFastReplyFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto the form and binds the objects; throws ESkinError.
  void LoadFastReplySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_Add = nullptr;
  TvgVisualObject* B_Edit = nullptr;
  TvgVisualObject* B_Del = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgListBox* List_Message = nullptr;
};

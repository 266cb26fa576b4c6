// Skin binder of the private-microphone list window
// (skin\ui\pMicMngForm.UI): the two lists, their tabs and the buttons. A
// required object that is missing, or a list or tab of another class,
// throws ESkinError("<name> 未找到"); Image40, PngPanel0, Text15 and
// Rectangle0 may be missing (null).
//
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgButton;
class TvgListBox;

class TpMicMngFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\pMicMngForm.UI";
  explicit TpMicMngFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the scene onto Form and finds the objects.
  void LoadPMicSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Text15 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgListBox* List_Friend = nullptr;
  TvgListBox* List_Connect = nullptr;
  TvgButton* Tab_Friend = nullptr;
  TvgButton* Tab_Connect = nullptr;
  TvgVisualObject* B_Ref = nullptr;
  TvgVisualObject* B_DisConnect = nullptr;
  TvgVisualObject* B_Del = nullptr;
};

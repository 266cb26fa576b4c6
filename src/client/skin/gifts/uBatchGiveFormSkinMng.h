// Skin binder of the batch-giving window: loads skin\ui\BatchGiveForm.UI
// and finds its named objects (bg, B_Close, C_Group, C_Count, C_Gift,
// B_Cancel, B_Send, C_All, C_Singer, C_Mng and C_Vip are required). The
// three boxes are reached through Combo(); the window reads the others.
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgCheckBox;
class TvgCheckListBox4;
class TvgImage4;
class TvgText;

class TBatchGiveFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\BatchGiveForm.UI";

  explicit TBatchGiveFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadBatchGiveSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgCheckListBox4* List_UserType = nullptr;
  TvgImage4* Img_Gift = nullptr;
  TvgText* L_GiftName = nullptr;
  TvgText* L_Price = nullptr;
  TvgText* L_Money = nullptr;
  TvgVisualObject* C_Group = nullptr;
  TvgVisualObject* C_Count = nullptr;
  TvgVisualObject* C_Gift = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_Send = nullptr;
  TvgText* L_Count = nullptr;
  TvgText* L_Caption = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgCheckBox* C_All = nullptr;
  TvgCheckBox* C_Singer = nullptr;
  TvgCheckBox* C_Mng = nullptr;
  TvgCheckBox* C_Vip = nullptr;
  TvgVisualObject* T_All = nullptr;
  TvgVisualObject* T_Singer = nullptr;
  TvgVisualObject* T_Vip = nullptr;
  TvgVisualObject* T_Mng = nullptr;
};

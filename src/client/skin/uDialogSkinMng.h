// Skin binders of the client's small dialogs: the quit dialog, the one-line
// and multi-line input dialogs, the theme chooser and the account web page.
// Each loads its window's scene file onto the form and finds the named
// objects the window uses; a required one that is missing throws
// ESkinError("<name> 未找到"), the others may be null.
//
// Owned by their forms; GUI thread only.
#pragma once

#include <vector>

#include "uSkinMng.h"

class TvgMemo;
class TvgText;
class TvgTextBox;

class TQuitFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\QuitForm.ui";
  explicit TQuitFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadQuitSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* B_Quit = nullptr;
  TvgVisualObject* B_Tray = nullptr;
};

// The one-line and the multi-line input dialogs share their layout: the
// memo dialog adds B_RoomLink and its E_Input is a memo.
class TInputTextFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\InputTextForm.UI";
  explicit TInputTextFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadInputSkin(plat::Form& Form) { LoadInput(Form, kSkinFile); }

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgTextBox* E_Input = nullptr;  // a TvgMemo in the memo dialog
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgText* L_Caption = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgText* L_Hint = nullptr;

 protected:
  void LoadInput(plat::Form& Form, const char* File);
};

class TInputMemoFormSkinMng : public TInputTextFormSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\InputMemoForm.UI";
  explicit TInputMemoFormSkinMng(TComponent* AOwner = nullptr) : TInputTextFormSkinMng(AOwner) {}
  // E_Input must be a memo here.
  void LoadMemoSkin(plat::Form& Form);

  TvgMemo* Memo = nullptr;  // E_Input as a memo
  TvgVisualObject* B_RoomLink = nullptr;
};

class TSkinFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\SkinForm.ui";
  // Theme pictures are looked for under the names p0 to p49.
  static constexpr int kMaxThemes = 50;
  explicit TSkinFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadSkinFormSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanelW0 = nullptr;
  // The theme pictures the skin has, in number order (gaps skipped).
  std::vector<TvgVisualObject*> Themes;
};

class TUserAccountFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\UserAccountForm.UI";
  explicit TUserAccountFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadAccountSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* web = nullptr;  // where the web page is placed
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
};

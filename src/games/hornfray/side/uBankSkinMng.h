// Skin binders of the coin bank's windows, both read from the program
// folder: the deposit window (BankSave.UI) and the withdraw window
// (BankOut.UI, with the password box "L_PassWord"). The amount box
// "Num_Money" and the password box are reached as text boxes through
// TSkinMng::Edit. Objects marked required throw ESkinError("<name> 未找到")
// when missing.
#pragma once

#include "uSkinMng.h"

// What both bank windows show.
class TBankSkinBase : public TSkinMng {
 public:
  using TSkinMng::TSkinMng;

  TvgVisualObject *bg = nullptr, *Img_Logo = nullptr, *L_Bank = nullptr, *Img_bg = nullptr,
                  *Image40 = nullptr, *B_Refresh = nullptr, *Text1 = nullptr, *Text2 = nullptr,
                  *Num_NowMoney = nullptr, *Num_BankMoney = nullptr, *B_ShutDown = nullptr,
                  *B_Close = nullptr, *Text3 = nullptr, *Text4 = nullptr, *B_All = nullptr,
                  *L_Option = nullptr, *Num_Money = nullptr;

 protected:
  void BindCommon();
};

class TBankSaveSkinMng : public TBankSkinBase {
 public:
  static constexpr const char* kSkinFile = "rilex\\skin\\ui\\BankSave.UI";
  explicit TBankSaveSkinMng(TComponent* AOwner = nullptr) : TBankSkinBase(AOwner) {}
  void LoadBankSaveSkin(plat::Control& Host);

  TvgVisualObject* B_Save = nullptr;
};

class TBankOutSkinMng : public TBankSkinBase {
 public:
  static constexpr const char* kSkinFile = "rilex\\skin\\ui\\BankOut.UI";
  explicit TBankOutSkinMng(TComponent* AOwner = nullptr) : TBankSkinBase(AOwner) {}
  void LoadBankOutSkin(plat::Control& Host);

  TvgVisualObject *B_Out = nullptr, *Text0 = nullptr, *L_PassWord = nullptr, *Text5 = nullptr;
};

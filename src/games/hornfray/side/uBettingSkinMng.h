// Skin binders of the lottery windows, both read from the program folder:
// the ticket window (Betting.UI: thirty digit buttons "C<position>_<digit>",
// the multiplier box "TB_MP" with its buttons, the list of tickets being
// composed "LB_Choose", the costs) and the own-win window (BettingHis.UI:
// the list "L_HisList"). Objects marked required in the binding throw
// ESkinError("<name> 未找到") when missing.
#pragma once

#include <array>

#include "uSkinMng.h"

class TvgListBox;

class TBettingSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "rilex\\skin\\ui\\Betting.UI";
  // Digit button of position p (0..2) and digit d (0..9): index 10 p + d.
  static constexpr int kDigits = 30;

  explicit TBettingSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto Host and binds the objects; throws ESkinError.
  void LoadBettingSkin(plat::Control& Host);

  TvgVisualObject *bg = nullptr, *B_Choose = nullptr, *B_Betting = nullptr, *B_Down = nullptr,
                  *B_Up = nullptr, *B_Close = nullptr, *B_Clear = nullptr, *B_Del = nullptr;
  TvgVisualObject *T_0 = nullptr, *T_1 = nullptr, *T_2 = nullptr, *T_3 = nullptr, *T_4 = nullptr,
                  *T_5 = nullptr, *T_6 = nullptr, *T_7 = nullptr, *T_8 = nullptr;
  TvgVisualObject *T_Num = nullptr, *T_TotalCost = nullptr, *T_Cost = nullptr, *TB_MP = nullptr;
  TvgListBox* LB_Choose = nullptr;
  std::array<TvgVisualObject*, kDigits> Digit{};
};

class TBettingHisSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "rilex\\skin\\ui\\BettingHis.UI";

  explicit TBettingHisSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadBettingHisSkin(plat::Control& Host);

  TvgVisualObject *bg = nullptr, *B_Close = nullptr, *Text0 = nullptr;
  TvgListBox* L_HisList = nullptr;
};

// A list box of the skin; another kind of object under that name is a
// skin the window cannot use.
TvgListBox* FindListBox(TSkinMng& Skin, const std::string& Name, bool Required);

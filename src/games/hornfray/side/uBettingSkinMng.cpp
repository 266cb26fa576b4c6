/*
 * Looks up the objects of the ticket window and of the history window by name once their skin file
 * is loaded. Optional objects that are missing leave null pointers, which users must test before
 * use.
 */
#include "uBettingSkinMng.h"

#include <string>

#include "vg_listbox.h"

// Being optional covers only a missing object: one that exists but is no list box throws even when
// Required is false.
TvgListBox* FindListBox(TSkinMng& Skin, const std::string& Name, bool Required) {
  TvgVisualObject* o = Skin.FindObj(Name, Required);
  if (!o) return nullptr;
  auto* l = dynamic_cast<TvgListBox*>(o);
  if (!l) throw ESkinError(Skin.SkinFile() + ": " + Name + " is no list box");
  return l;
}

void TBettingSkinMng::LoadBettingSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Choose = FindObj("B_Choose", true);
  T_0 = FindObj("T_0", false);
  T_Num = FindObj("T_Num", false);
  T_1 = FindObj("T_1", false);
  T_3 = FindObj("T_3", false);
  T_4 = FindObj("T_4", false);
  B_Betting = FindObj("B_Betting", true);
  B_Down = FindObj("B_Down", true);
  B_Up = FindObj("B_Up", true);
  B_Close = FindObj("B_Close", true);
  T_TotalCost = FindObj("T_TotalCost", false);
  T_2 = FindObj("T_2", false);
  TB_MP = FindObj("TB_MP", false);
  T_6 = FindObj("T_6", false);
  T_7 = FindObj("T_7", false);
  T_8 = FindObj("T_8", false);
  B_Clear = FindObj("B_Clear", true);
  T_Cost = FindObj("T_Cost", false);
  T_5 = FindObj("T_5", false);
  LB_Choose = FindListBox(*this, "LB_Choose", false);
  // The index is split into row and digit, so 17 looks up "C1_7". The digits are required, which
  // lets the ticket form set their tags and handlers without null checks.
  for (int i = 0; i < kDigits; ++i)
    Digit[i] = FindObj("C" + std::to_string(i / 10) + "_" + std::to_string(i % 10), true);
  B_Del = FindObj("B_Del", true);
}

void TBettingHisSkinMng::LoadBettingHisSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  L_HisList = FindListBox(*this, "L_HisList", false);
  Text0 = FindObj("Text0", false);
}

// Skin binder of the golden egg window: its scene file is read from the
// GoldEgg folder of the program folder (not from the skin archive); bg and
// the six buttons are required. Egg k (0 to 2) is the triple Ani_No<k+1>,
// Ani_Egg<k+1>, Ani_Award<k+1>; each egg's Tag in the skin is its index.
#pragma once

#include <array>

#include "uSkinMng.h"

class TvgCheckBox;
class TvgPngAni;

class TNewEggSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "GoldEgg\\skin\\ui\\NewEgg.UI";
  explicit TNewEggSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto Host and binds the objects; throws ESkinError.
  void LoadEggSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgPngAni *Ani_bg = nullptr, *Ani_cg = nullptr;
  // The eggs, the smashed eggs and the prizes, by egg index.
  std::array<TvgPngAni*, 3> Ani_Egg{}, Ani_No{}, Ani_Award{};
  TvgVisualObject *B_Min = nullptr, *B_Close = nullptr, *B_Try = nullptr, *B_Start = nullptr, *B_His = nullptr;
  TvgCheckBox* B_Sound = nullptr;
  TvgVisualObject *Img_caption = nullptr, *L_Caption = nullptr, *Img_havegold = nullptr;
  TvgPngAni* Img_gold = nullptr;
  TvgVisualObject *N_Gold = nullptr, *Img_try = nullptr, *Img_notwin = nullptr, *Image40 = nullptr,
                  *N_UserMoney = nullptr;
};

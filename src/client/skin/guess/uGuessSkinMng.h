// Skin binders of the rock-paper-scissors challenge windows: the start
// window, the accept window and the result popup. Their scene files are
// read from the Guess folder of the program folder; bg is required in each,
// and the fist and stake buttons of the two choosing windows too.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TStartGuessSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Guess\\skin\\ui\\StartGuess.UI";
  explicit TStartGuessSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto Host and binds the objects; throws ESkinError.
  void LoadStartGuessSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject *B_Rock = nullptr, *B_Scissors = nullptr, *B_Paper = nullptr, *B_StartGuess = nullptr;
  TvgVisualObject *B_1W = nullptr, *B_10W = nullptr, *B_100W = nullptr, *B_1000W = nullptr, *B_1E = nullptr;
  TvgVisualObject *Img_1W = nullptr, *Img_10W = nullptr, *Img_100W = nullptr, *Img_1000W = nullptr,
                  *Img_1E = nullptr;
  TvgVisualObject *Img_Rock = nullptr, *Img_Scissors = nullptr, *Img_Paper = nullptr;
};

class TAcceptGuessSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Guess\\skin\\ui\\AcceptGuess.UI";
  explicit TAcceptGuessSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadAcceptGuessSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject *B_Rock = nullptr, *B_Scissors = nullptr, *B_Paper = nullptr;
  TvgVisualObject *Img_1W = nullptr, *Img_10W = nullptr, *Img_100W = nullptr, *Img_1000W = nullptr,
                  *Img_1E = nullptr;
  TvgVisualObject* T_Money = nullptr;
};

class TLoseSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Guess\\skin\\ui\\Lose.UI";
  explicit TLoseSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadLoseSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Img_WinBg = nullptr;
  TvgText* T_WinMoney = nullptr;
  TvgText* Num_WinMoney = nullptr;
  TvgVisualObject* Img_Smile1 = nullptr;
  TvgVisualObject* Img_Losebg = nullptr;
  TvgText* T_LoseMoney = nullptr;
  TvgText* Num_LoseMoney = nullptr;
  TvgVisualObject* Img_Cry = nullptr;
  TvgVisualObject* Text1 = nullptr;
};

/*
 * Three binders that work alike: each loads its own scene onto the host, then resolves names to
 * pointers in its fields. Required lookups throw on a missing object; optional ones leave null,
 * which the owner has to check.
 */
#include "uGuessSkinMng.h"

#include "vg_objects.h"

// Binding stops at the first missing button. On a first load without B_10W, for example, B_1W is
// already set while B_100W and the fields after it are still null.
void TStartGuessSkinMng::LoadStartGuessSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Rock = FindObj("B_Rock", true);
  B_Scissors = FindObj("B_Scissors", true);
  B_Paper = FindObj("B_Paper", true);
  B_StartGuess = FindObj("B_StartGuess", true);
  B_1W = FindObj("B_1W", true);
  B_10W = FindObj("B_10W", true);
  B_100W = FindObj("B_100W", true);
  B_1000W = FindObj("B_1000W", true);
  B_1E = FindObj("B_1E", true);
  Img_1W = FindObj("Img_1W", false);
  Img_10W = FindObj("Img_10W", false);
  Img_100W = FindObj("Img_100W", false);
  Img_1000W = FindObj("Img_1000W", false);
  Img_1E = FindObj("Img_1E", false);
  Img_Rock = FindObj("Img_Rock", false);
  Img_Scissors = FindObj("Img_Scissors", false);
  Img_Paper = FindObj("Img_Paper", false);
}

// The stakes have pictures but no buttons here, and those pictures are optional.
void TAcceptGuessSkinMng::LoadAcceptGuessSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Rock = FindObj("B_Rock", true);
  B_Scissors = FindObj("B_Scissors", true);
  B_Paper = FindObj("B_Paper", true);
  Img_1W = FindObj("Img_1W", false);
  Img_10W = FindObj("Img_10W", false);
  Img_100W = FindObj("Img_100W", false);
  Img_1000W = FindObj("Img_1000W", false);
  Img_1E = FindObj("Img_1E", false);
  T_Money = FindObj("T_Money", false);
}

// Past bg nothing here throws: the win and lose parts may each be absent. The four money texts are
// cast to TvgText and are also null for another class; Text1 is kept as a plain object.
void TLoseSkinMng::LoadLoseSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  Img_WinBg = FindObj("Img_WinBg", false);
  T_WinMoney = dynamic_cast<TvgText*>(FindObj("T_WinMoney", false));
  Num_WinMoney = dynamic_cast<TvgText*>(FindObj("Num_WinMoney", false));
  Img_Smile1 = FindObj("Img_Smile1", false);
  Img_Losebg = FindObj("Img_Losebg", false);
  T_LoseMoney = dynamic_cast<TvgText*>(FindObj("T_LoseMoney", false));
  Num_LoseMoney = dynamic_cast<TvgText*>(FindObj("Num_LoseMoney", false));
  Img_Cry = FindObj("Img_Cry", false);
  Text1 = FindObj("Text1", false);
}

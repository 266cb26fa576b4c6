/*
 * Loads the table's scene and fills the public pointers through which its objects are reached.
 * LoadSkin has to come first, since the lookups go by name through the loaded scene; the window is
 * then made opaque and shaped from the background picture before the binding starts. A name looked
 * up with req throws when missing, while one looked up with opt leaves null, so users of those
 * pointers must test them.
 */
#include "uGameSkinMng.h"

#include <algorithm>
#include <string>

#include "forms.h"
#include "vg_bitmap.h"
#include "vg_v4.h"
#include "window.h"

void TGameSkinMng::LoadGameSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  // The table is an opaque window (its user list is a drawn control of the
  // form, which a see-through window's picture would leave out) whose
  // region is the part of "bg"'s picture that is not fully transparent: the
  // cut corners show what lies under the window.
  SetTransparency(false);
  // Layering and region belong to a window, so a host that is not a form skips both and just gets
  // its objects bound.
  if (auto* form = dynamic_cast<plat::Form*>(&Host)) {
    form->SetLayered(false);
    SetRegionFromBg(*form);
  }
  // The first missing required name throws and ends the binding there, leaving the pointers after
  // it unset.
  const auto req = [this](const std::string& Name) { return FindObj(Name, true); };
  const auto opt = [this](const std::string& Name) { return FindObj(Name, false); };
  const auto d = [](int i) { return std::to_string(i); };
  bg = req("bg");
  B_Close = req("B_Close");
  B_Min = req("B_Min");
  B_Max = req("B_Max");
  B_Sound = req("B_Sound");
  Img_Logo = opt("Img_Logo");
  R_Deskbg = opt("R_Deskbg");
  Img_Desk = opt("Img_Desk");
  B_UpDown = req("B_UpDown");
  B_Up = req("B_Up");
  B_Down = req("B_Down");
  B_Automat = req("B_Automat");
  B_Hand = req("B_Hand");
  Num_Clock = opt("Num_Clock");
  for (int i = 0; i < 7; ++i) B_Gold[i] = req("B_Gold" + d(i));
  L_BankerName = opt("L_BankerName");
  L_BankerMoney = opt("L_BankerMoney");
  L_BankerScore = opt("L_BankerScore");
  L_Index = opt("L_Index");
  L_Name = opt("L_Name");
  L_Money = opt("L_Money");
  L_Score = opt("L_Score");
  L_Bet = opt("L_Bet");
  B_Right = req("B_Right");
  B_Left = req("B_Left");
  for (int i = 0; i < 4; ++i) Img_bg[i] = opt("Img_bg" + d(i));
  B_Save = req("B_Save");
  B_GetOut = req("B_GetOut");
  Img_Time = opt("Img_Time");
  Img_CardChange = opt("Img_CardChange");
  Img_OverShow = opt("Img_OverShow");
  L_OverUScore = opt("L_OverUScore");
  L_OverUMoney = opt("L_OverUMoney");
  L_OverBScore = opt("L_OverBScore");
  L_OverBMoney = opt("L_OverBMoney");
  L_List = opt("L_List");
  Img_Dice0 = opt("Img_Dice0");
  Img_Dice1 = opt("Img_Dice1");
  // The two digits are joined without a separator: position 2, row 7 binds "c27" to c[2][7]. With
  // both indexes below 10, no two cells share a name.
  for (int pos = 0; pos < 4; ++pos)
    for (int row = 0; row < 10; ++row) c[pos][row] = opt("c" + d(pos) + d(row));
  for (int i = 0; i < 4; ++i) {
    L_BankerNameRow[i] = opt("L_BankerName" + d(i));
    L_BankerMoneyRow[i] = opt("L_BankerMoney" + d(i));
    r[i] = opt("r" + d(i));
    // These take two digits, "Num00" to "Num03"; the one-digit "Num0" to "Num2" are other objects,
    // bound to NumC further down.
    Num0[i] = opt("Num0" + d(i));
    Num1[i] = opt("Num1" + d(i));
  }
  for (int h = 0; h < 5; ++h) {
    ly_p[h] = opt("ly_p" + d(h));
    Img_h[h] = opt("Img_h" + d(h));
    n[h] = opt("n" + d(h));
    // The hand comes first, then the card: p[3][4] is "p34".
    for (int k = 0; k < 5; ++k) p[h][k] = opt("p" + d(h) + d(k));
  }
  Img_BankerChange = opt("Img_BankerChange");
  Img_People = opt("Img_People");
  Img_Card = opt("Img_Card");
  Img_UserInfoBg = opt("Img_UserInfoBg");
  Text0 = opt("Text0");
  Img_Head = opt("Img_Head");
  L_UserName = opt("L_UserName");
  Lab = opt("Lab");
  Lab2 = opt("Lab2");
  L_Sex = opt("L_Sex");
  L_UserMoney = opt("L_UserMoney");
  B_UserInfo = req("B_UserInfo");
  B_Recharge = req("B_Recharge");
  L_UserList = req("L_UserList");
  W_Chat = req("W_Chat");
  Img_Caipiaobg = opt("Img_Caipiaobg");
  B_Bet = req("B_Bet");
  B_MyBet = opt("B_MyBet");
  Text1 = opt("Text1");
  L_Time = opt("L_Time");
  for (int i = 0; i < 3; ++i) NumC[i] = opt("Num" + d(i));
  N_TotalMoney = opt("N_TotalMoney");
  N_Time = opt("N_Time");
  Img_Font = opt("Img_Font");
  L_CTime = opt("L_CTime");
  B_CHis = opt("B_CHis");
  B_Send = req("B_Send");
  B_Emotion = req("B_Emotion");
  B_Color = req("B_Color");
  B_Screen = req("B_Screen");
  B_Laba = req("B_Laba");
  L_Logo = opt("L_Logo");
  L_Chat = req("L_Chat");
}

void TGameSkinMng::SetRegionFromBg(plat::Form& Form) {
  // The picture "bg" names (its own copy is made when it is first shown).
  auto* img = dynamic_cast<TvgImage4*>(FindObj("bg", false));
  // A missing "bg", or one that is not a TvgImage4, ends as a null picture, and the return below
  // leaves the window's region as it was.
  const TvgBitmap* b = img ? vgV4Picture(img->v4ResName()) : nullptr;
  // Only a picture of the window's own size: a stretched one has no corners
  // at known pixels.
  if (!b || b->IsEmpty() || b->Width() != Form.Width() || b->Height() != Form.Height()) return;
  plat::Bitmap32 pic;
  // Without memory for the copy the region is likewise left alone.
  if (!pic.Resize(b->Width(), b->Height())) return;
  const std::uint32_t* from = b->StartLine();
  // The source is read as rows packed without gaps, so it moves on by Width pixels a row: at 800
  // wide, row 2 starts at pixel 1600. The target row is asked for each time, so its layout need
  // not match.
  for (int y = 0; y < pic.Height; ++y, from += pic.Width) std::copy_n(from, pic.Width, pic.Row(y));
  Form.GetWindow().SetShape(plat::AlphaShape(pic));
}

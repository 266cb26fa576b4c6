// Skin binder of the bull-game table: the scene file rilex\skin\ui\Game.UI
// of the program folder, the form sized from "bg", and every object the
// table and its side parts use. The buttons the window cannot do without
// are required (a missing one throws ESkinError "<name> 未找到"); the
// others are null when the skin has none.
#pragma once

#include <array>
#include <string>

#include "uSkinMng.h"

class TGameSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "rilex\\skin\\ui\\Game.UI";
  explicit TGameSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto Host and binds the objects; throws ESkinError.
  void LoadGameSkin(plat::Control& Host);
  // The form's region: where "bg"'s picture (of the form's size) is not
  // fully transparent.
  void SetRegionFromBg(plat::Form& Form);

  using Obj = TvgVisualObject*;
  Obj bg = nullptr, B_Close = nullptr, B_Min = nullptr, B_Max = nullptr, B_Sound = nullptr;
  Obj Img_Logo = nullptr, R_Deskbg = nullptr, Img_Desk = nullptr;
  Obj B_UpDown = nullptr, B_Up = nullptr, B_Down = nullptr, B_Automat = nullptr, B_Hand = nullptr;
  Obj Num_Clock = nullptr;
  std::array<Obj, 7> B_Gold{};
  Obj L_BankerName = nullptr, L_BankerMoney = nullptr, L_BankerScore = nullptr, L_Index = nullptr;
  Obj L_Name = nullptr, L_Money = nullptr, L_Score = nullptr, L_Bet = nullptr;
  Obj B_Right = nullptr, B_Left = nullptr;
  std::array<Obj, 4> Img_bg{};
  Obj B_Save = nullptr, B_GetOut = nullptr;
  Obj Img_Time = nullptr, Img_CardChange = nullptr, Img_OverShow = nullptr;
  Obj L_OverUScore = nullptr, L_OverUMoney = nullptr, L_OverBScore = nullptr, L_OverBMoney = nullptr;
  Obj L_List = nullptr, Img_Dice0 = nullptr, Img_Dice1 = nullptr;
  // History cell of position p, row r: c[p][r] ("c<p><r>").
  std::array<std::array<Obj, 10>, 4> c{};
  std::array<Obj, 4> L_BankerNameRow{}, L_BankerMoneyRow{};  // "L_BankerName0".., "L_BankerMoney0"..
  std::array<Obj, 4> r{};
  std::array<Obj, 4> Num0{}, Num1{};  // "Num00".."Num03" own bets, "Num10".."Num13" all bets
  std::array<Obj, 5> ly_p{}, Img_h{}, n{};
  // Card k of hand h: p[h][k] ("p<h><k>").
  std::array<std::array<Obj, 5>, 5> p{};
  Obj Img_BankerChange = nullptr, Img_People = nullptr, Img_Card = nullptr, Img_UserInfoBg = nullptr;
  Obj Text0 = nullptr, Img_Head = nullptr, L_UserName = nullptr, Lab = nullptr, Lab2 = nullptr;
  Obj L_Sex = nullptr, L_UserMoney = nullptr;
  Obj B_UserInfo = nullptr, B_Recharge = nullptr, L_UserList = nullptr, W_Chat = nullptr;
  Obj Img_Caipiaobg = nullptr, B_Bet = nullptr, B_MyBet = nullptr, Text1 = nullptr, L_Time = nullptr;
  // The lottery's digits "Num0".."Num2" (the last draw).
  std::array<Obj, 3> NumC{};
  Obj N_TotalMoney = nullptr, N_Time = nullptr, Img_Font = nullptr, L_CTime = nullptr, B_CHis = nullptr;
  Obj B_Send = nullptr, B_Emotion = nullptr, B_Color = nullptr, B_Screen = nullptr, B_Laba = nullptr;
  Obj L_Logo = nullptr, L_Chat = nullptr;
};

// Skin binders of the room's managers' windows: the advanced room settings
// (skin\ui\RoomSetAdvForm.UI), the standard room settings
// (skin\ui\RoomSetStdForm.UI) and the managers and blacklist window
// (skin\ui\RoomSetMngForm.UI). Each loads its scene file onto the form and
// finds the named objects the window uses; a required one that is missing,
// or a switch, choice or list of another class, throws
// ESkinError("<name> 未找到"); the others may be null.
//
// Owned by their forms; GUI thread only.
#pragma once

#include "uSkinMng.h"

// Three binders of one shape: a scene path, a constructor that loads nothing, one load method and
// a public pointer for each object looked up. Forward declarations suffice because only pointers
// are kept; code that calls into a check box, radio button or list needs the full class. The
// pointers start null, are filled by the load method and do not own their objects, which go with
// the scene.
class TvgCheckBox;
class TvgListView4;
class TvgRadioButton;
class TvgText;

class TRoomSetAdvFormSkinMng : public TSkinMng {
 public:
  // A relative path, which LoadSkin resolves against the program folder; its error texts show
  // forward slashes, as in "skin/ui/RoomSetAdvForm.UI: 文件不存在".
  static constexpr const char* kSkinFile = "skin\\ui\\RoomSetAdvForm.UI";
  explicit TRoomSetAdvFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Call before reading the fields. When it throws ESkinError, Form may already have taken the
  // size of bg.
  void LoadAdvSkin(plat::Form& Form);

  // Required, as are B_Close, B_OK and B_Cancel: not null after a load that returns.
  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* Text3 = nullptr;
  TvgVisualObject* Text5 = nullptr;
  TvgVisualObject* Text6 = nullptr;
  TvgVisualObject* Text7 = nullptr;
  TvgVisualObject* Text8 = nullptr;
  TvgVisualObject* Text9 = nullptr;
  TvgVisualObject* Text10 = nullptr;
  TvgVisualObject* Text12 = nullptr;
  TvgVisualObject* Text14 = nullptr;
  TvgVisualObject* L_UserPass = nullptr;
  TvgVisualObject* L_Robot = nullptr;
  TvgVisualObject* L_Robot_RegUserCount = nullptr;
  TvgVisualObject* L_Robot_VipUserCount = nullptr;
  TvgVisualObject* L_Mng = nullptr;
  TvgVisualObject* L_RoomMessage = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  // Text boxes (reached as edits through Edit(name)); null when absent.
  TvgVisualObject* E_RoomName = nullptr;
  TvgVisualObject* E_MaxUserCount = nullptr;
  TvgVisualObject* E_Url_Pub = nullptr;
  TvgVisualObject* E_Url_Private = nullptr;
  TvgVisualObject* E_Url_RoomLogo = nullptr;
  TvgVisualObject* E_Robot_RegUserCount = nullptr;
  TvgVisualObject* E_Robot_VipUserCount = nullptr;
  // The six check boxes are required and checked for their class, so a load that returns leaves
  // none of them null.
  TvgCheckBox* C_DisablePubChat = nullptr;
  TvgCheckBox* C_DisablePrivateChat = nullptr;
  TvgCheckBox* C_DisableFlower = nullptr;
  TvgCheckBox* C_DisableMic = nullptr;
  TvgCheckBox* C_DisableXiaolaba = nullptr;
  TvgCheckBox* C_DisableGuest = nullptr;
};

class TRoomSetStdFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomSetStdForm.UI";
  explicit TRoomSetStdFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Works like LoadAdvSkin, but C_DisableGuest is the only object here whose class must match for
  // the load to succeed.
  void LoadStdSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* Text3 = nullptr;
  TvgVisualObject* Text4 = nullptr;
  TvgVisualObject* Text5 = nullptr;
  TvgVisualObject* Text6 = nullptr;
  TvgVisualObject* Text15 = nullptr;
  TvgVisualObject* L_Mng = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  // Optional for the load, yet Edit("E_Content") looks the name up again as required and throws if
  // it is absent.
  TvgVisualObject* E_Content = nullptr;
  TvgVisualObject* E_RoomPass = nullptr;
  TvgVisualObject* E_WelCome = nullptr;
  TvgVisualObject* E_RoomMessage = nullptr;
  TvgCheckBox* C_DisableGuest = nullptr;
  // The five radio buttons are null when absent or of another class.
  TvgRadioButton* R_unLock = nullptr;
  TvgRadioButton* R_Lock = nullptr;
  TvgRadioButton* R_0 = nullptr;
  TvgRadioButton* R_1 = nullptr;
  TvgRadioButton* R_2 = nullptr;
};

class TRoomSetMngFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomSetMngForm.UI";
  explicit TRoomSetMngFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Besides bg and B_Close, this requires the four B_ objects for adding and deleting, and both
  // lists.
  void LoadMngSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* Text3 = nullptr;
  TvgVisualObject* Text15 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* E_Mng = nullptr;
  TvgVisualObject* E_Black = nullptr;
  TvgVisualObject* B_MngAdd = nullptr;
  TvgVisualObject* B_MngDel = nullptr;
  TvgVisualObject* B_BlackAdd = nullptr;
  TvgVisualObject* B_BlackDel = nullptr;
  TvgListView4* List_Mng = nullptr;
  TvgListView4* List_Black = nullptr;
};

// The client's data module: one instance for the whole run, made by the
// hidden main frame before the login window. It carries the shared style
// book of the scene skins, the register of window backgrounds that follow
// the chosen background picture, and that picture's dominant colour; and
// the room's popup menus with their handlers and the display filters other
// parts read.
//
// The module does not own the registered backgrounds: it hears when one is
// destroyed and drops it. GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menus.h"
#include "types.h"
#include "uColorBarMng.h"
#include "uQuillet_Intf.h"
#include "uRoomPart.h"
#include "uv2BitmapFunc.h"
#include "vg_classes.h"

namespace plat {
class Form;
}
class IHallInterface;
class IRoomInterface;
class TCommon;
class TRoom3NetMng;
class TUserMng;
class TfrmRoomForm;
class TLocalVideoForm;
class TvgBitmap;
class TvgCustomScene;
class TvgObject;
class TvgResources;

class Tdm : public TComponent {
 public:
  static constexpr const char16_t* kDefaultBgName = u"skin\\Chat\\frame\\custom\\1_b.png";
  static constexpr const char* kStyleBookFile = "skin\\Common\\vg.sk1";
  // The rectangle of the background picture its dominant colour is taken from.
  static constexpr int kMajorColorSide = 400;

  // Reads the style book of the program folder and the saved background
  // name of the session's configuration.
  explicit Tdm(TCommon& Session);
  ~Tdm() override;

  // Gives the scene the shared style book (the book may be empty).
  void ApplyStyle(plat::Form* Form, TvgCustomScene* Scene);
  // Registers a window background once; a picture background shows BgName.
  void AddSkinBg(TvgObject* Panel);
  // A new background picture for every registered background, kept in the
  // configuration for the next run.
  void SetSkinBg(const UnicodeString& Name);
  void RemoveSkinBg(TvgObject* Obj);
  // The dominant colour of the picture's top-left 400 x 400 pixels (clipped
  // to the picture); an empty picture leaves the colours as they are.
  void CalcMajorColor(const TvgBitmap& Bitmap);

  // Backgrounds whose picture follows BgName: the window background and
  // the cut-image classes (or classes derived from them).
  static bool IsPictureBg(const TvgObject& Obj);

  TvgResources* StyleBook() const { return FStyleBook.get(); }
  const std::vector<TvgObject*>& BgList() const { return FBgList; }
  const UnicodeString& BgName() const { return FBgName; }
  TColor MajorColor = 0;
  TColor32 MajorColor32 = 0;

  // ---- The room's side of the module: the room menus and the display
  // filters other parts read.
  // Binds the module to the room window on each room entry: the quick
  // replies afresh, the user menu prepared once, the colour bars, the
  // filters' check marks from the session.
  void SetRoomForm(IRoomInterface* Room);
  IRoomInterface* RoomForm() const { return FRoomForm; }
  // The hall's services (own profile); the hall sets it at its creation.
  IHallInterface* HallIntf = nullptr;

  // The eleven popups. Their items are made once, from one table.
  plat::PopupMenu pop_User;
  plat::PopupMenu pop_UserSet;
  plat::PopupMenu pop_AvSet;
  plat::PopupMenu pop_Clear;
  plat::PopupMenu Pop_FastReply;
  plat::PopupMenu pop_Mng;
  plat::PopupMenu pop_Mic;
  plat::PopupMenu pop_Video;
  plat::PopupMenu pop_RoomInfo;
  plat::PopupMenu pop_Flower;
  plat::PopupMenu pop_Colorbar;

 private:
  // Fills the popups from the table (before the item references below).
  bool BuildMenus();
  bool FMenusBuilt = BuildMenus();

 public:
  // The display filters (pop_UserSet), whose check marks other parts read.
  plat::MenuItem& N_UserSet_DisablePrivateChat;
  plat::MenuItem& N_UserSet_DisablePubChat;
  plat::MenuItem& N_UserSet_DisableRoomBroadcast;
  plat::MenuItem& N_UserSet_DisableRoomBackImage;
  plat::MenuItem& N_UserSet_DisableInOutMessage;
  plat::MenuItem& N_UserSet_DisableGive;
  plat::MenuItem& N_UserSet_DisableGuest;
  plat::MenuItem& N_UserSet_DisableMicControl;
  // Gifts play no flash picture (ended ones still end) / no effect at all.
  plat::MenuItem& N_UserSet_DisableFireWork;
  plat::MenuItem& N_UserSet_DisableAni;
  plat::MenuItem& N_UserSet_ViewPrivateChat;
  plat::MenuItem& N_UserSet_DisableSound;
  plat::MenuItem& N_UserSet_DisableGiveLuck;
  plat::MenuItem& N_UserSet_DisableGuess;
  plat::MenuItem& N_SendAudio_Enable;
  plat::MenuItem& N_SendVideo_Enable;

  // Any item of the popups by its name (null when there is none).
  plat::MenuItem* FindItem(const UnicodeString& Name);

  // The filters' check marks into the session's flags.
  void SaveUserSetFlags();
  // Tells the room server whether others may move the own microphone.
  void SendMicControlState();
  // The hall and its own-camera window, which the menu item shows.
  void SetLocalVideo(plat::Form* Hall, TLocalVideoForm* Window);
  // Shows the own-camera window near the hall's bottom left corner.
  void N_LocalVideoClick();
  TLocalVideoForm* LocalVideo() const { return FLocalVideo; }
  // Leaves the microphone (the microphone button's leave action).
  void N_Mic_PutDownClick();
  // The microphone order, as the room server sent it (at most 80 ids are
  // read): rebuilds the order submenu of the user menu.
  void SetMicOrderMenu(const std::vector<Cardinal>& Order);
  static constexpr std::size_t kMicOrderMax = 80;
  // The packet hook: every room packet, last of the parts; handed on to
  // the manager-list window while it exists.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // A room announcement window with Title, Text in its editor (read-only
  // without the right to announce).
  void OpenRoomMessage(const UnicodeString& Text, const UnicodeString& Title);
  TRoomPartLog& RoomCalls() { return FRoomCalls; }

  // The menus' preparations (each popup runs its own when it opens).
  void pop_UserPopup();
  void pop_VideoPopup();
  void pop_MngPopup();
  void pop_UserSetPopup();
  void pop_RoomInfoPopup();
  // Rebuilds the quick replies: config\FastReply.txt of the program folder
  // (UTF-8 when valid, else code page 936; no file, no items), the
  // session's replies, the editor item.
  void RebuildFastReply();
  static constexpr const char* kFastReplyFile = "config\\FastReply.txt";
  static constexpr int kSystemMessageMax = 1200;
  // Microphone time in minutes that fits the packet's milliseconds.
  static constexpr Integer kMicMinutesMax = 71582;
  static constexpr Integer kMicMinutesDefault = 10;
  // The minutes typed into the microphone-time box: a whole number in
  // 0..71582, anything else counts as 10.
  static Integer MicMinutes(const UnicodeString& Text);

  // The user the user and video menus act on, as their preparation saw it.
  Cardinal MenuUserID() const { return FMenuUser; }
  // The clear-seal item's actor and target, set by the user menu's preparation.
  Cardinal SealActorID = 0;
  Cardinal SealTargetID = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ShowBg(TvgObject* Obj, const UnicodeString& Name);
  plat::MenuItem& Item(const char16_t* Name);
  // The display filters whose check marks the session keeps, each with its
  // flag there.
  struct TUserSetFlag {
    plat::MenuItem* Item;
    bool* Flag;
  };
  std::array<TUserSetFlag, 13> UserSetFlags();

  // What the handlers work with; null outside a room.
  TRoom3NetMng* Net() const;
  TUserMng* Users() const;
  bool RoomRight(Cardinal Right) const;
  bool MngRight(Cardinal Target, Cardinal Right) const;
  void Hint(const UnicodeString& Text);
  void RoomCmd(Byte Code, Cardinal Target, Cardinal Arg1 = 0, Cardinal Arg2 = 0);
  // Before a user- or video-menu click: the user the menu was prepared for
  // is still in the room and the item still shows and is enabled for it
  // (the menu does not block packets while it is open). Logs and answers
  // false otherwise.
  bool StillValid(plat::MenuItem* Sender, bool Video);
  void PrepareUser(Cardinal Sel);
  void PrepareVideo(Cardinal Sel, const std::array<Byte, 14>& Mic);
  void FillColorBars();
  void OpenSystemMessage();
  // The room's openers of these menus and of the announcement window.
  void RegisterOpeners();
  void UnregisterOpeners();

  // Click handlers.
  void UserMenuClick(plat::MenuItem* Sender);
  void VideoMenuClick(plat::MenuItem* Sender);
  void MicOrderClick(plat::MenuItem* Sender);
  void MicMenuClick(plat::MenuItem* Sender);
  void MngMenuClick(plat::MenuItem* Sender);
  void AvSetClick(plat::MenuItem* Sender);
  void ClearClick(plat::MenuItem* Sender);
  void UserSetClick(plat::MenuItem* Sender);
  void FastReplyClick(plat::MenuItem* Sender);
  void ColorBarClick(plat::MenuItem* Sender);
  void RoomInfoClick(plat::MenuItem* Sender);
  void FlowerClick(plat::MenuItem* Sender);

  TCommon& FSession;
  std::unique_ptr<TvgResources> FStyleBook;
  std::vector<TvgObject*> FBgList;
  UnicodeString FBgName = kDefaultBgName;
  IRoomInterface* FRoomForm = nullptr;
  TfrmRoomForm* FRoom = nullptr;
  plat::Form* FHallForm = nullptr;
  TLocalVideoForm* FLocalVideo = nullptr;
  TColorBarMng FColorBars;
  // The user and microphone entry the last preparation saw.
  Cardinal FMenuUser = 0;
  Integer FMenuOrderIndex = -1;
  std::array<Byte, 14> FMenuMic{};
  Cardinal FMenuMicUser = 0;
  Cardinal FColorBarUser = 0;
  TRoomPartLog FRoomCalls{"Tdm"};
};

// The windows the room menus open that other parts of the client build,
// one hook each. The part that builds a window fills its hook; a hook
// still empty logs one line, so the choice is seen, never lost.
struct TDmWindows {
  // The seal window for a user.
  std::function<void(Cardinal UserID)> ShowSeal;
  // The money-transfer window for a user.
  std::function<void(Cardinal UserID)> ShowTransMoney;
  // The audio/video settings window (audio tab first).
  std::function<void(IRoomInterface* Room)> ShowAvSet;
  // The quick-reply editor, modal; true when the replies were confirmed.
  std::function<bool()> EditFastReply;
  // A room announcement window: title label, starting text, read-only.
  std::function<void(IRoomInterface* Room, const UnicodeString& Title, const UnicodeString& Text, bool ReadOnly)>
      ShowRoomMessage;
  // The gift show queue emptied (gift effects switched off).
  std::function<void()> ClearGiftShow;
  // The manager-list window, made on first use and shown.
  std::function<void()> ShowSetMng;
  // Room packets for the manager-list window; answers false when the
  // window does not exist (then nothing is handed on).
  std::function<bool(Cardinal Cmd, const Byte* Data, Integer Len)> SetMngPack;
  // The advanced and the standard room-settings windows.
  std::function<void()> ShowRoomSetAdv;
  std::function<void()> ShowRoomSetStd;
};
TDmWindows& DmWindows();

// The process-wide data module (made by the main frame).
extern Tdm* dm;

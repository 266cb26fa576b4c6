// The private-microphone list window: the owner of a private microphone
// sees who is connected (42011) and keeps a friend list (42014). Two tabs
// ask the room server for either list; B_DisConnect cuts the selected
// viewer off, B_Del drops the selected friend (room command 49). Viewers
// holding room right 28 are never listed.
//
// Made hidden with the microphone buttons, which show it; closing only
// hides it. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "forms.h"
#include "types.h"

class IRoomInterface;
class TRoom3NetMng;
class TRoomCmdMng;
class TpMicMngFormSkinMng;
class TvgListBox;

class TfrmpMicMngForm : public plat::Form {
 public:
  static constexpr Cardinal kCmdConnectList = 42011;
  static constexpr Cardinal kCmdFriendList = 42014;
  // Both answers: a 16-bit count at 16, then the ids from 18.
  static constexpr Integer kListCountAt = 16;
  static constexpr Integer kListIdsAt = 18;
  // Users with this room right stay out of the connected list.
  static constexpr Cardinal kRightHidden = 28;
  // The room command that drops a friend.
  static constexpr Byte kCmdDelFriend = 49;
  static constexpr int kRowHeight = 35;

  // Loads the skin (a missing required object throws ESkinError) and asks
  // for the friend list once (Tab_Friend's click).
  TfrmpMicMngForm(plat::Form* Owner, IRoomInterface* Room, TRoom3NetMng* Net, const TRoomCmdMng& Rights);
  ~TfrmpMicMngForm() override;

  // Every room packet; only 42011 and 42014 are read (at least 18 bytes).
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // Asks for the connected viewers and shows their tab.
  void ShowConnectList();
  void Close() override { Hide(); }

  void B_RefClick();
  void B_DisConnectClick();
  void B_DelClick();
  void Tab_FriendClick();
  void Tab_ConnectClick();

  // The ids a list shows, top first.
  std::vector<Cardinal> FriendIds() const;
  std::vector<Cardinal> ConnectIds() const;
  // Whether the connected viewers' tab is the active one.
  bool ConnectTabActive() const;
  TpMicMngFormSkinMng& Skin() { return *FSkin; }

  // The ids of a list answer: the count cut to what the packet holds
  // ((length - 18) div 4); none for a packet shorter than the count's end.
  static std::vector<Cardinal> ReadIds(const Byte* Data, Integer Len);

 private:
  void Fill(TvgListBox* List, const std::vector<Cardinal>& Ids);
  void ShowTab(bool Connect);
  static Cardinal SelectedId(TvgListBox* List);
  static std::vector<Cardinal> Ids(TvgListBox* List);

  IRoomInterface* FRoom;
  TRoom3NetMng* FNet;
  const TRoomCmdMng& FRights;
  std::unique_ptr<TpMicMngFormSkinMng> FSkin;
};

// The managers and blacklist window: two lists refilled from the room
// server's answer 50002, and buttons that add or remove a manager or a
// blacklisted user (room commands 16, 17, 14 and 15) while the own user
// holds room right 5.
//
// Made once and reused; closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uRoomSetFormSkinMng.h"

class TCommon;
class TRoom3NetMng;
class TRoomCmdMng;

class TfrmSetMngForm : public plat::Form {
 public:
  static constexpr Cardinal kRight = 5;
  static constexpr Cardinal kCmdMngList = 50002;
  static constexpr Integer kMngListSize = 3236;
  // Entries each list of the answer holds.
  static constexpr Cardinal kMaxEntries = 201;
  static constexpr Byte kCodeMngAdd = 16, kCodeMngDel = 17, kCodeBlackAdd = 14, kCodeBlackDel = 15;

  // Loads the skin (throws ESkinError) and sets the lists' columns.
  TfrmSetMngForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights);
  ~TfrmSetMngForm() override;

  // Every room packet while the window exists; only 50002 of its exact
  // size is read.
  void DoPack(Cardinal Command, const Byte* Data, Integer Len);

  void B_MngAddClick();
  void B_MngDelClick();
  void B_BlackAddClick();
  void B_BlackDelClick();
  void Close() override { Hide(); }

  TRoomSetMngFormSkinMng& Skin() { return *FSkin; }

 private:
  // Sends a room command on a user while the right holds; false (logged,
  // with a hint) when it does not.
  bool SendCmd(Byte Code, Cardinal UserID);
  void Hint(const UnicodeString& Text);

  TCommon& FSession;
  TRoom3NetMng& FNet;
  const TRoomCmdMng& FRights;
  std::unique_ptr<TRoomSetMngFormSkinMng> FSkin;
};

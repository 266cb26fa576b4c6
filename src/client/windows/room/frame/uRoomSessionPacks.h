// The room window's handlers of the room session's answers and broadcasts
// (user information and state, room commands of other users, room
// settings, timed broadcasts, private video, a user's address, the wage
// offer). The window's command switch offers every packet here; DoPack
// says whether the command is one of these, whatever its length (a wrong
// length is dropped silently). GUI thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "types.h"

class TfrmRoomForm;
class TfrmUserInfoForm;
class TfrmRoomTimerMessageForm;
class TfrmPayForm;

class TRoomSessionPacks {
 public:
  // Exact sizes of the packets taken here.
  static constexpr Integer kUserInfoSize = 548;
  static constexpr Integer kUserStateSize = 92;
  static constexpr Integer kPMicHintSize = 17;
  static constexpr Integer kRoomCmdSize = 33;
  static constexpr Integer kRoomSetSize = 1111;
  static constexpr Integer kTimerMsgsSize = 1476;
  static constexpr Integer kPVideoSize = 24;
  static constexpr Integer kPVideoAnswerSize = 27;
  static constexpr Integer kUserIpSize = 162;
  static constexpr Integer kPayOfferSize = 45;

  explicit TRoomSessionPacks(TfrmRoomForm& Room);
  ~TRoomSessionPacks();
  bool DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // The windows opened for the server's answers, oldest first; a window
  // that was closed is let go when the next one of its kind opens.
  const std::vector<std::unique_ptr<TfrmUserInfoForm>>& UserInfoForms() const { return FUserInfoForms; }
  const std::vector<std::unique_ptr<TfrmRoomTimerMessageForm>>& TimerMessageForms() const {
    return FTimerMessageForms;
  }
  const std::vector<std::unique_ptr<TfrmPayForm>>& PayForms() const { return FPayForms; }

 private:
  using Bytes = std::span<const Byte>;
  void DoUserInfo(Bytes p);
  void DoUserState(Bytes p);
  void DoUserStateStored(Bytes p);
  void DoPMicHint(Bytes p);
  void DoRoomCmd(Bytes p);
  void DoKicked(Byte Code, Cardinal Actor);
  void DoChatInvite(Cardinal Actor, Cardinal Target);
  void DoChatAnswer(Cardinal Actor, Cardinal Target, Cardinal Arg1);
  void DoRoomSet(Bytes p);
  void DoTimerMessages(Bytes p);
  void DoTimerMessagesStored();
  void DoPVideoOpened(Bytes p);
  void DoPVideoAnswer(Bytes p);
  void DoPVideoClosed(Bytes p);
  void DoUserIp(Bytes p);
  void DoPayOffer(Bytes p);

  // "name(id)" of a user: the nickname the user table holds (empty for
  // unknown users) and the id.
  UnicodeString NameId(Cardinal UserID) const;
  // A private-microphone line of the user (state 5, 6 or 7) into the
  // private view.
  void AddPMicHint(Cardinal UserID, Byte State);

  TfrmRoomForm& FRoom;
  std::vector<std::unique_ptr<TfrmUserInfoForm>> FUserInfoForms;
  std::vector<std::unique_ptr<TfrmRoomTimerMessageForm>> FTimerMessageForms;
  std::vector<std::unique_ptr<TfrmPayForm>> FPayForms;
};

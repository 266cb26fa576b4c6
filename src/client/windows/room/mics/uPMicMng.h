// The private-microphone video windows the own user opened.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include <set>

#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;

class TPMicMng : public TRoomPartLog {
 public:
  TPMicMng();
  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  void CloseAll();
  void Close(Cardinal UserID);
  // Where the next video window opens (screen coordinates).
  void SetNextPlace(Integer Left, Integer Top);
  // Opens the video of a user's private microphone from the room's
  // audio/video server (IPv4, network byte order); Managed for a
  // microphone that needs the owner's approval.
  void OpenVideo(Cardinal UserID, Cardinal ServerIP, bool Managed, Word Port);
  // Whether a video window of the user is open.
  bool HasVideo(Cardinal UserID) const { return FOpen.count(UserID) != 0; }

 private:
  IRoomInterface* FRoom = nullptr;
  std::set<Cardinal> FOpen;
};

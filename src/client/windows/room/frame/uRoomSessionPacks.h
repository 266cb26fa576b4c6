// The room window's handlers of the room session's answers and broadcasts (user information and state, room commands of other users, room settings, timed broadcasts, private video, a user's address). The window's
// command switch offers every packet here; DoPack says whether the command
// is one of these, whatever its length (a wrong length is dropped silently).
#pragma once

#include "types.h"

class TfrmRoomForm;

class TRoomSessionPacks {
 public:
  explicit TRoomSessionPacks(TfrmRoomForm& Room) : FRoom(Room) {}
  bool DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

 private:
  TfrmRoomForm& FRoom;
};

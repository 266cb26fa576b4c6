// The room window's handlers of balance, goods and gift answers (exchanges, gifts and their effects, fireworks, seals, dice, cars, VIP identities, wages). The window's
// command switch offers every packet here; DoPack says whether the command
// is one of these, whatever its length (a wrong length is dropped silently).
#pragma once

#include "types.h"

class TfrmRoomForm;

class TRoomMoneyPacks {
 public:
  explicit TRoomMoneyPacks(TfrmRoomForm& Room) : FRoom(Room) {}
  bool DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

 private:
  TfrmRoomForm& FRoom;
};

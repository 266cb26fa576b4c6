#include "uPMicMng.h"

TPMicMng::TPMicMng()
    : TRoomPartLog("TPMicMng") {}

void TPMicMng::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TPMicMng::CloseAll() { Note("CloseAll"); }

void TPMicMng::Close(Cardinal UserID) { Note("Close " + std::to_string(UserID)); }

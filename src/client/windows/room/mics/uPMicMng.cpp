#include "uPMicMng.h"

#include "net.h"

TPMicMng::TPMicMng()
    : TRoomPartLog("TPMicMng") {}

void TPMicMng::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TPMicMng::CloseAll() {
  FOpen.clear();
  Note("CloseAll");
}

void TPMicMng::Close(Cardinal UserID) {
  FOpen.erase(UserID);
  Note("Close " + std::to_string(UserID));
}

void TPMicMng::SetNextPlace(Integer Left, Integer Top) {
  Note("SetNextPlace " + std::to_string(Left) + "," + std::to_string(Top));
}

void TPMicMng::OpenVideo(Cardinal UserID, Cardinal ServerIP, bool Managed, Word Port) {
  FOpen.insert(UserID);
  Note("OpenVideo " + std::to_string(UserID) + " " + plat::Ipv4ToText(ServerIP) + ":" + std::to_string(Port) +
       (Managed ? " managed" : ""));
}

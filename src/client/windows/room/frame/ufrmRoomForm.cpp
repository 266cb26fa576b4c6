#include "ufrmRoomForm.h"

#include "log.h"
#include "net.h"
#include "uCommon.h"

TfrmRoomForm::TfrmRoomForm(plat::Form* Owner, TCommon& Session) : FSession(Session) {
  SetOwnerForm(Owner);
  plat::Control::SetVisible(false);
  GetWindow().SetTitle(u"房间");
}

void TfrmRoomForm::SetHall(TSkinMng* HallSkin, IHallInterface* Hall) {
  FHallSkin = HallSkin;
  FHall = Hall;
}

void TfrmRoomForm::Note(const std::string& Line) {
  FCalls.push_back(Line);
  plat::LogLine("room: " + Line);
}

void TfrmRoomForm::InitEvents() { Note("InitEvents"); }

void TfrmRoomForm::EnterRoom(Integer RoomID, Cardinal IP, Word Port) {
  FSession.IsInRoom = true;
  FSession.RoomIP = IP;
  Note("EnterRoom " + std::to_string(RoomID) + " " + plat::Ipv4ToText(IP) + ":" + std::to_string(Port));
  if (OnLoginDone) OnLoginDone();
}

void TfrmRoomForm::LeaveRoom() {
  FSession.IsInRoom = false;
  Note("LeaveRoom");
}

void TfrmRoomForm::RefreshMoney() { Note("RefreshMoney"); }

void TfrmRoomForm::SetVisible(bool on) {
  if (on == Visible()) return;
  plat::Control::SetVisible(on);
  Note(on ? "Show" : "Hide");
}

#include "uLocalVideoForm.h"

#include <string>

TLocalVideoForm::TLocalVideoForm(plat::Form* Owner) : TRoomPartLog("TLocalVideoForm") {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"LocalVideo");
  GetWindow().SetTaskbarEntry(false);
}

void TLocalVideoForm::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TLocalVideoForm::StartSend(Word Port) {
  FSending = true;
  Note("StartSend " + std::to_string(Port));
}

void TLocalVideoForm::StopSend() {
  FSending = false;
  Note("StopSend");
}

void TLocalVideoForm::SetVolume(Integer Value) { Note("SetVolume " + std::to_string(Value)); }
void TLocalVideoForm::SetAudioEnabled(bool Enabled) { Note(std::string("SetAudioEnabled ") + (Enabled ? "1" : "0")); }
void TLocalVideoForm::SetVideoEnabled(bool Enabled) { Note(std::string("SetVideoEnabled ") + (Enabled ? "1" : "0")); }

void TLocalVideoForm::SetVisible(bool on) {
  if (on == Visible()) return;
  plat::Form::SetVisible(on);
  Note(on ? "Show" : "Hide");
}

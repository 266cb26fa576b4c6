// The own-camera window: made hidden by the hall (owner) at its creation;
// the room hands it its room interface and starts and stops the own
// camera and microphone sender on the port of the microphone the own user
// holds. Until the sender is built the window keeps, in order, what the
// room asks of it (see uRoomPart.h). GUI thread only.
#pragma once

#include "forms.h"
#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;

class TLocalVideoForm : public plat::Form, public TRoomPartLog {
 public:
  explicit TLocalVideoForm(plat::Form* Owner);

  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  // Starts sending to the room's audio/video server on Port.
  void StartSend(Word Port);
  void StopSend();
  // The sender's recording volume and its audio and video switches.
  void SetVolume(Integer Value);
  void SetAudioEnabled(bool Enabled);
  void SetVideoEnabled(bool Enabled);
  bool Sending() const { return FSending; }
  // Showing and hiding are kept as calls.
  void SetVisible(bool on) override;

 private:
  IRoomInterface* FRoom = nullptr;
  bool FSending = false;
};

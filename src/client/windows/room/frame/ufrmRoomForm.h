// The room window as the hall drives it: made once by the hall (owner),
// kept hidden, told to enter and leave rooms and to refresh its money
// display. Until the room itself is built here, the window is a hidden form
// that logs each request and keeps the session's in-room flag, so the hall
// works end to end. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms.h"
#include "types.h"

class IHallInterface;
class TSkinMng;
class TCommon;

class TfrmRoomForm : public plat::Form {
 public:
  TfrmRoomForm(plat::Form* Owner, TCommon& Session);

  // The hall's skin binder and services.
  void SetHall(TSkinMng* HallSkin, IHallInterface* Hall);
  void InitEvents();
  // Enters the room on the room server (IPv4 in network byte order).
  void EnterRoom(Integer RoomID, Cardinal IP, Word Port);
  // Leaves the entered room, if any.
  void LeaveRoom();
  void RefreshMoney();
  // Showing and hiding are recorded (Visible follows) while the window of
  // the room itself stays off the screen.
  void Show() { SetVisible(true); }
  void SetVisible(bool on) override;

  // The room login has ended (the hall hides its wait box).
  std::function<void()> OnLoginDone;

  // What was asked of the window, in order (tests and diagnostics).
  const std::vector<std::string>& Calls() const { return FCalls; }

 private:
  void Note(const std::string& Line);
  TCommon& FSession;
  TSkinMng* FHallSkin = nullptr;
  IHallInterface* FHall = nullptr;
  std::vector<std::string> FCalls;
};

// The private-microphone video windows the own user watches: one floating
// window per owner, opened side by side from a base position the room
// window sets before each opening, and freed when closed. A window closed
// by its own button is freed by the manager's 10 ms reaper.
//
// What the room window asks of the manager is also kept as calls (see
// uRoomPart.h), so the window's work can be followed. GUI thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;
class TsTimer;
class TVideoPMicForm;

class TPMicMng : public TRoomPartLog {
 public:
  static constexpr Cardinal kReaperMs = 10;
  // Tiling: the width and height a window takes in the row, and the most
  // windows placed beside the first.
  static constexpr int kTileWidth = 311;
  static constexpr int kTileHeight = 251;
  static constexpr int kMaxTiled = 6;

  TPMicMng();
  ~TPMicMng() override;

  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  // The base position of the next window (added to the hall's top left).
  void SetNextPlace(Integer Left, Integer Top);
  // Opens the window of an owner's private microphone, received from the
  // room's audio/video server (IPv4, network byte order) on Port. Nothing
  // when the owner's window is open or the owner is not in the room's
  // list or hidden.
  void Open(Cardinal UserID, Cardinal ServerIP, bool OneToOne, Word Port);
  // Removes and frees the owner's window, when there is one.
  void Close(Cardinal UserID);
  bool IsOpen(Cardinal UserID) const;
  // Frees every window.
  void CloseAll();
  // One pass of the reaper: windows closed by their button are freed.
  void Reap();

  // Where a window opens when Open finds n windows open: the base position
  // (already moved by the hall's top left) tiled for a screen ScreenWidth
  // wide.
  static void TilePlace(int n, int ScreenWidth, int& Left, int& Top);

  // The open windows, in opening order.
  std::vector<TVideoPMicForm*> Windows() const;
  TVideoPMicForm* Window(Cardinal UserID) const;

 private:
  IRoomInterface* FRoom = nullptr;
  Integer FBaseX = 0, FBaseY = 0;
  std::vector<std::pair<Cardinal, std::unique_ptr<TVideoPMicForm>>> FList;
  std::unique_ptr<TsTimer> FTimer;
};

// The text after the first StartMark up to (not including) the next
// EndMark; empty when the end mark does not follow. Positions count from
// 1, as the chat views' links were written for: without the start mark
// the rest is taken from position length(StartMark) on.
UnicodeString GetMidStr(const UnicodeString& Text, const UnicodeString& StartMark, const UnicodeString& EndMark);

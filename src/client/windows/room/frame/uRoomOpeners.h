// The room's openers: the windows and menus a room button or a chat link
// opens but another part of the client builds (the horn editor, the seal
// and car windows, the automatic-reply and announcement editors, the room
// menus). The button or link asks for an opener by name; the part that
// builds the window registers its opener under that name once it exists.
// A name with no opener registered logs one line and does nothing, so a
// click on a window that is not built yet is seen, never lost silently.
//
// One table for the whole run. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "types.h"

// What an opener may need; each opener reads the fields it documents.
struct TRoomOpenArgs {
  // The user the window is about (seal or car window for a user).
  Integer UserID = 0;
  // Title and starting text of an editor (the pre-filled announcement).
  UnicodeString Title;
  UnicodeString Text;
  // The room to enter.
  Integer RoomID = 0;
  // The screen point where a menu pops up (its top-left corner).
  int X = 0;
  int Y = 0;
  // A challenge's stake or what it brought, and whether it was won.
  double Amount = 0;
  bool Won = false;
};

// An opener answers whether the user confirmed (modal editors) or whether
// the window opened; openers of plain windows and menus answer true.
using TRoomOpener = std::function<bool(const TRoomOpenArgs& Args)>;

// The names of the openers. Menus keep the room menus' own names.
namespace RoomOpeners {
// The horn editor (loudspeaker message).
inline constexpr const char* kHornEditor = "HornEditor";
// The seal window (UserID: the user to seal, 0 for none chosen).
inline constexpr const char* kSealForm = "SealForm";
// The car and VIP window.
inline constexpr const char* kCarForm = "CarForm";
// The car and VIP window's own-car panel, refreshed after a car answer
// (nothing while the window was never opened).
inline constexpr const char* kCarRefresh = "CarRefresh";
// The automatic-reply editor, modal: true when the reply was confirmed.
inline constexpr const char* kAutoReplyEditor = "AutoReplyEditor";
// The room menus' temporary-announcement action: the announcement editor,
// empty (with its own refusals for anonymous users and missing rights).
inline constexpr const char* kRoomMessage = "RoomMessage";
// The announcement editor pre-filled with Title and Text (the thank,
// welcome and congratulation links of the chat views).
inline constexpr const char* kOpenRoomMessage = "OpenRoomMessage";
// The room menus popped up at (X, Y).
inline constexpr const char* kPopFlower = "pop_Flower";
inline constexpr const char* kPopFastReply = "Pop_FastReply";
inline constexpr const char* kPopUserSet = "pop_UserSet";
// The video slot menu popped up at (X, Y), for the holder chosen in
// TCommon.SelUserID and the slot's entry in TCommon.SelMic.
inline constexpr const char* kPopVideo = "pop_Video";
// The hall enters the room RoomID names, not hidden (a room link in a chat view).
inline constexpr const char* kEnterRoom = "EnterRoom";
// The challenge's accept window for the stake Amount; X, Y is the pointer
// (TRoom3VclView::AcceptWindowPlace puts the window above it).
inline constexpr const char* kShowGuess = "ShowGuess";
// The challenge's result window of a player: Won, and Amount won or lost.
inline constexpr const char* kShowResult = "ShowResult";
}  // namespace RoomOpeners

class TRoomOpenerTable {
 public:
  // The one table of the run.
  static TRoomOpenerTable& Instance();

  // Registers (or replaces) the opener of a name; an empty opener removes it.
  void Register(const std::string& Name, TRoomOpener Opener);
  void Unregister(const std::string& Name);
  bool Has(const std::string& Name) const;

  // Runs the opener of Name. With none registered: logs "no opener for
  // <Name>" and answers false. What the opener throws is caught and logged
  // (a failing window must not take the click's caller down) and answers false.
  bool Open(const std::string& Name, const TRoomOpenArgs& Args = {});

  // The names asked for that had no opener, oldest first (the newest 200).
  std::vector<std::string> Unopened() const;
  // Empties the table and the list of names without an opener (tests).
  void Clear();

 private:
  TRoomOpenerTable() = default;
  std::map<std::string, TRoomOpener> FOpeners;
  std::vector<std::string> FUnopened;
};

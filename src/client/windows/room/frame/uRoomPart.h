// What the room window asked of its parts. A part that is not built yet
// keeps the calls it receives, in order, so the window's work can be seen
// and checked; the same calls also go, as "<part>.<call>", into one journal
// shared by every part (orders across parts: creation, reset, dispatch).
//
// Calls may arrive on any thread (the video slots get the codec's frames
// on its threads): the lists are locked. Each list keeps its newest
// kMaxCalls entries, so a long session does not grow them without end.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "forms.h"
#include "types.h"

class TRoomPartLog {
 public:
  static constexpr std::size_t kMaxCalls = 2000;

  // Keeps "Create" as the part's first call.
  explicit TRoomPartLog(std::string PartName);
  virtual ~TRoomPartLog() = default;
  TRoomPartLog(const TRoomPartLog&) = delete;
  TRoomPartLog& operator=(const TRoomPartLog&) = delete;

  const std::string& PartName() const { return FPartName; }
  std::vector<std::string> Calls() const;
  // The calls whose text starts with Prefix.
  std::vector<std::string> CallsOf(const std::string& Prefix) const;
  void ClearCalls();

  // Runs after a call is kept (on the caller's thread); what it throws
  // reaches the caller, as a failing part would.
  std::function<void(const std::string& Call)> OnCall;

  // Keeps one call.
  void Note(const std::string& Call);
  // The packet hook of a part that is not built yet: keeps the command and
  // the length of every room packet it is offered.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

 private:
  std::string FPartName;
  mutable std::mutex FLock;
  std::vector<std::string> FCalls;
};

class IRoomInterface;
class TRoomFormSkinMng;
struct TRoomTables;

// A part that works on the room window's skin: made with the window (its
// owner), the window's room interface, the skin and the session's tables.
class TRoomSkinPart : public TRoomPartLog {
 public:
  TRoomSkinPart(std::string PartName, plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin,
                const TRoomTables& Tables)
      : TRoomPartLog(std::move(PartName)), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

 protected:
  plat::Form& FOwner;
  IRoomInterface* FRoom;
  TRoomFormSkinMng* FSkin;
  const TRoomTables& FTables;
};

// The shared journal of every part's calls.
std::vector<std::string> RoomPartJournal();
void ClearRoomPartJournal();

// A part that owns a plain-filled rectangle of the room window.
class TRoomPanelPart : public plat::Control, public TRoomPartLog {
 public:
  TRoomPanelPart(std::string PartName, plat::Control& Parent, std::uint32_t Fill);
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool on) override;
  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;

 private:
  std::uint32_t FFill;
};

// A window of its own that a part opens; hidden until shown.
class TRoomPartForm : public plat::Form, public TRoomPartLog {
 public:
  TRoomPartForm(std::string PartName, plat::Form* Owner, const UnicodeString& Caption, int Width, int Height);
  // Shows and activates the window.
  void ShowPart();
  void SetVisible(bool on) override;
};

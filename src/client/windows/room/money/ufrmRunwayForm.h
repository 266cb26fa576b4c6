// The runway: a banner across the room window that carries gift
// broadcasts of the whole platform (41004) one after another. Waiting
// broadcasts queue up; the banner leaves fast (40 pixels per 80 ms) while
// some wait, each one shows when the previous has left, and the last keeps
// circling slowly (2 pixels per 40 ms). While nothing is shown and nothing
// waits, the banner's timer rests. Pressing on the runway drags the room
// window.
//
// The room window makes it once, offers it every room packet and places it
// on each resize; the queue survives room changes. GUI thread only.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <span>

#include "types.h"
#include "uRoomPart.h"
#include "uRunwayFormSkinMng.h"

class TsTimer;
struct TRoomTables;

class TfrmRunwayForm : public TRoomPanelPart {
 public:
  static constexpr Cardinal kCmdRunway = 41004;
  static constexpr Integer kRunwaySize = 273;
  // Broadcasts waiting at most; more are dropped (the server's flood, not
  // news anybody could read).
  static constexpr std::size_t kMaxWaiting = 1000;
  static constexpr Cardinal kFirstMs = 100;
  static constexpr Cardinal kIdleMs = 40;
  static constexpr Cardinal kBusyMs = 80;
  static constexpr int kIdleStep = 2;
  static constexpr int kBusyStep = 40;
  static constexpr int kBannerWidth = 800;
  static constexpr Integer kMessageUnits = 50;
  static constexpr const char16_t* kMystery = u"神秘人";
  // One log line about dropped broadcasts at most this often.
  static constexpr Cardinal kDropLogMs = 10000;

  // Plays one sound file (a real path) asynchronously.
  using TSoundPlayer = std::function<void(const Utf8String& FileName)>;
  using TBroadcast = std::array<Byte, kRunwaySize>;

  // The room window's tables (Parent must then be the room window).
  explicit TfrmRunwayForm(plat::Control& Parent);
  // Throws ESkinError when the skin cannot be used.
  TfrmRunwayForm(plat::Control& Parent, const TRoomTables& Tables);
  ~TfrmRunwayForm() override;

  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  void AddBroadcast(const Byte* Data, Integer Len);
  // The runway's rectangle in the room window (left, top, right, bottom).
  void Place(const plat::Rect& R);
  // One step of the banner (the timer's handler).
  void Tick();
  // Fills the banner's row from one broadcast.
  void ShowBroadcast(std::span<const Byte, kRunwaySize> P);

  bool AnyArrived = false;
  std::size_t Waiting() const { return FQueue.size(); }
  Cardinal Counter() const { return FCounter; }
  std::size_t Dropped() const { return FDropped; }
  TsTimer& Timer() { return *FTimer; }
  TRunwayFormSkinMng& Skin() { return *FSkin; }
  // Replaces the player (tests record the sounds); an empty one restores
  // the default, which plays through the library's sound player.
  void SetSoundPlayer(TSoundPlayer Player) { FPlayer = std::move(Player); }

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  // The room window's placing is kept as a call (see uRoomPart.h); the
  // skin's own sizing is not.
  void SetBounds(int left, int top, int width, int height) override;

 private:
  void Init();
  void LayoutRow();
  void PlaySound(Cardinal GiftID);
  void DragStart(Single X, Single Y);

  std::unique_ptr<TRunwayFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
  std::deque<std::pair<Cardinal, TBroadcast>> FQueue;
  Cardinal FCounter = 0;
  std::size_t FDropped = 0;
  std::uint64_t FLastDropLog = 0;
  bool FDropLogged = false;
  std::unique_ptr<TsTimer> FTimer;
  bool FPlaced = false;  // laid out by the room window at least once
  TSoundPlayer FPlayer;
  TIntf<Iv4DSound> FSound;  // made on the first sound
  bool FQuiet = false;
};

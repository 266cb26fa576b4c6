// The queue of large gift effects: each qualifying gift the room hears of
// waits here until the effect player "zq" of the program folder starts for
// it, the oldest first, at most one start every kPauseMs. The gift travels
// as the player's one command-line argument: the fields joined by "|" in
// code page 936, scrambled with the shared gift-effect key. The client
// neither waits for the player nor learns whether it ran.
//
// One queue for the room window's life; leaving or entering a room does not
// touch it. Add keeps its call as "Add <gift>,<count>,<giver>,<receiver>,
// <unit>,<gift name>" (see uRoomPart.h). GUI thread only.
//
// The start itself (the scrambling library, the program's path and the new
// process) is the work of a helper thread the queue owns: starting a process
// waits until the child has taken over its program, which on a busy machine
// is milliseconds the loop would otherwise stand still. The loop hands each
// start over and goes on; the helper keeps the process ids (or logs the
// failure), and whoever asks for the players waits for the starts handed
// over so far.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log.h"
#include "types.h"
#include "uRoomPart.h"

class TsTimer;
class TV2Function2;

struct TzqItem {
  Integer GiftID = 0;
  Integer Count = 0;
  UnicodeString FromName;
  UnicodeString ToName;
  UnicodeString GiftUnit;
  UnicodeString GiftName;
};

class TzqMng : public TRoomPartLog {
 public:
  static constexpr Cardinal kTickMs = 100;
  // A started effect has the screen to itself this long.
  static constexpr Cardinal kPauseMs = 15000;
  // Gifts waiting beyond this are dropped (and logged, at most 20 lines a
  // minute): at one start every 15 s the queue already holds more than four
  // hours of effects.
  static constexpr std::size_t kMaxItems = 1000;
  static constexpr const char* kPlayerName = "zq";
  // The field separator of the player's text, and what stands for it
  // inside a name (the full-width bar), so a name never adds a field.
  static constexpr char16_t kSeparator = u'|';
  static constexpr char16_t kSeparatorInName = u'\uFF5C';

  TzqMng();
  ~TzqMng() override;

  void Add(Cardinal GiftID, Cardinal Count, const UnicodeString& FromName, const UnicodeString& ToName,
           const UnicodeString& GiftUnit, const UnicodeString& GiftName);

  // The timer's work: starts the player for the oldest item once the pause
  // after the last start is over.
  void Tick();
  // Starts the player for one item (whatever the pause), on the helper
  // thread.
  void StartPlayer(const TzqItem& Item);

  // "zq|gift|count|giver|receiver|unit|name", names with their bars
  // replaced, in code page 936; and the argument made from it.
  static AnsiString PlayerText(const TzqItem& Item);
  AnsiString PlayerArgument(const TzqItem& Item);

  std::size_t Waiting() const { return FItems.size(); }
  bool Started() const { return FStarted; }
  Cardinal StartTick() const { return FStartTick; }
  // Every player started so far (process ids; a failed start adds none),
  // once the starts handed over have been made.
  const std::vector<int>& Players() const;

 private:
  // One start for the helper thread: the program folder and the player's
  // text before scrambling.
  struct TStart {
    Utf8String Folder;
    AnsiString Text;
  };
  // The helper thread's loop, and one start; Start returns the process id,
  // or -1 (the failure logged).
  void RunStarts();
  pid_t Start(const TStart& Job);
  // Waits until the helper has made every start handed over, and takes its
  // process ids into FPlayers.
  void WaitStarts() const;

  std::deque<TzqItem> FItems;
  std::unique_ptr<TsTimer> FTimer;
  // Made and used by the helper thread, or by PlayerArgument once the helper
  // is idle.
  std::unique_ptr<TV2Function2> FFunc;
  bool FStarted = false;
  Cardinal FStartTick = 0;
  mutable std::vector<int> FPlayers;
  // Handed between the loop and the helper thread under FStartLock.
  mutable std::mutex FStartLock;
  mutable std::condition_variable FStartWake;  // a start handed over, or the end
  mutable std::condition_variable FStartIdle;  // the helper has nothing left
  std::deque<TStart> FStarts;
  bool FStarting = false;  // the helper is making a start
  bool FStopping = false;
  mutable std::vector<int> FStartedPids;
  std::thread FStarter;  // made with the first start
  // A flood of gifts beyond the bound logs a few lines a minute, with the
  // count of those held back.
  plat::LogThrottle FFullLog{20, 60000};
};

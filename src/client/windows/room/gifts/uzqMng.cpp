/*
 * Queues gift effects and launches one external player process for each item taken from the queue,
 * with a pause between starts. Add fills FItems; the timer's Tick takes the oldest item and
 * StartPlayer turns it into a self-contained job for the helper thread, which runs RunStarts and
 * Start. Process ids come back through FStartedPids and reach FPlayers in WaitStarts. FItems and
 * the pause state belong to the GUI thread and have no lock; the job queue, its two flags and
 * FStartedPids change hands under FStartLock.
 */
#include "uzqMng.h"

#include <cstring>
#include <string>
#include <system_error>

#include "clock.h"
#include "log.h"
#include "path.h"
#include "proc.h"
#include "text.h"
#include "uBrindle_Intf.h"
#include "uCommon.h"
#include "uGiftEffectKey.h"
#include "uPollex3_Intf.h"
#include "uQuillet_Intf.h"

namespace {

UnicodeString NameField(const UnicodeString& s) {
  UnicodeString r = s;
  for (char16_t& c : r)
    if (c == TzqMng::kSeparator) c = TzqMng::kSeparatorInName;
  return r;
}

// Called on the GUI thread, so a job carries its own copy of the folder and the helper never looks
// at Common, which may be null or have an empty path.
Utf8String ProgramFolder() {
  if (Common && !Common->AppPath.empty()) return Common->AppPath;
  return sFunc.AppPath;
}

}  // namespace

TzqMng::TzqMng() : TRoomPartLog("TzqMng") {
  FTimer = std::make_unique<TsTimer>();
  FTimer->SetInterval(kTickMs);
  FTimer->SetOnTimer([this](TsTimer*) { Tick(); });
  FTimer->SetEnabled(true);
}

TzqMng::~TzqMng() {
  if (FTimer) FTimer->SetEnabled(false);
  FTimer.reset();
  // The starts handed over are still made; then the helper ends.
  {
    // Set under the lock, so the helper cannot test its condition, miss the flag and then sleep
    // through the notify, which would leave join waiting for good.
    std::lock_guard g(FStartLock);
    FStopping = true;
  }
  FStartWake.notify_one();
  if (FStarter.joinable()) FStarter.join();
}

void TzqMng::Add(Cardinal GiftID, Cardinal Count, const UnicodeString& FromName, const UnicodeString& ToName,
                 const UnicodeString& GiftUnit, const UnicodeString& GiftName) {
  // Built in one string: this runs for every qualifying gift of the room.
  std::string call = "Add ";
  call.reserve(64);
  call += std::to_string(GiftID);
  call += ',';
  call += std::to_string(Count);
  for (const UnicodeString* field : {&FromName, &ToName, &GiftUnit, &GiftName}) {
    call += ',';
    call += plat::ToUtf8(*field);
  }
  Note(call);
  if (FItems.size() >= kMaxItems) {
    FFullLog.Line("zq: queue full (" + std::to_string(kMaxItems) + " gifts waiting), gift " + std::to_string(GiftID) +
                  " x" + std::to_string(Count) + " dropped");
    return;
  }
  FItems.push_back({static_cast<Integer>(GiftID), static_cast<Integer>(Count), FromName, ToName, GiftUnit, GiftName});
}

void TzqMng::Tick() {
  // Unsigned subtraction survives the tick counter's wrap: from 4294967000 to 704 is 1000 ms, so
  // the pause still holds.
  if (FStarted && static_cast<Cardinal>(plat::GetTickCount() - FStartTick) < kPauseMs) return;
  FStarted = false;
  if (FItems.empty()) return;
  const TzqItem item = FItems.front();
  FItems.pop_front();
  // A failed start still takes its turn: the pause begins either way.
  StartPlayer(item);
  FStartTick = plat::GetTickCount();
  FStarted = true;
}

AnsiString TzqMng::PlayerText(const TzqItem& Item) {
  const UnicodeString bar(1, kSeparator);
  const UnicodeString text = u"zq" + bar + plat::U(std::to_string(Item.GiftID)) + bar +
                             plat::U(std::to_string(Item.Count)) + bar + NameField(Item.FromName) + bar +
                             NameField(Item.ToName) + bar + NameField(Item.GiftUnit) + bar + NameField(Item.GiftName);
  return plat::ToAnsi(text);
}

AnsiString TzqMng::PlayerArgument(const TzqItem& Item) {
  // FFunc has no lock of its own. Only the GUI thread hands over jobs, so once the helper is idle
  // it stays idle until this call returns.
  WaitStarts();
  if (!FFunc) FFunc = std::make_unique<TV2Function2>(ProgramFolder());
  return FFunc->StringEncrypt(PlayerText(Item), kGiftEffectKey);
}

pid_t TzqMng::Start(const TStart& Job) {
  try {
    if (!FFunc) FFunc = std::make_unique<TV2Function2>(Job.Folder);
    // The scrambled text is plain upper-case hexadecimal: one argument, no
    // shell, nothing in it that any layer could take apart.
    const AnsiString arg = FFunc->StringEncrypt(Job.Text, kGiftEffectKey);
    plat::SpawnOptions options;
    options.work_dir = Job.Folder;
    const plat::SpawnResult r = plat::Spawn(plat::ResolvePath(Job.Folder + kPlayerName), {arg}, options);
    if (r) return r.pid;
    plat::LogLine("zq: the gift-effect player did not start: " + std::string(std::strerror(r.error)) + " (errno " +
                  std::to_string(r.error) + ")");
  } catch (const std::exception& e) {
    plat::LogLine(std::string("zq: the gift-effect player did not start: ") + e.what());
  }
  return -1;
}

void TzqMng::RunStarts() {
  std::unique_lock g(FStartLock);
  for (;;) {
    FStartWake.wait(g, [this] { return FStopping || !FStarts.empty(); });
    if (FStarts.empty()) return;
    TStart job = std::move(FStarts.front());
    FStarts.pop_front();
    // Raised before the lock is released: FStarts may already be empty, and WaitStarts would
    // otherwise return while this process is still being made.
    FStarting = true;
    g.unlock();
    const pid_t pid = Start(job);
    g.lock();
    FStarting = false;
    // An exception leaving the thread function would end the program; here only the process id is
    // lost.
    try {
      if (pid > 0) FStartedPids.push_back(static_cast<int>(pid));
    } catch (const std::exception& e) {
      plat::LogLine(std::string("zq: player ") + std::to_string(pid) + " not kept: " + e.what());
    }
    if (FStarts.empty()) FStartIdle.notify_all();
  }
}

void TzqMng::StartPlayer(const TzqItem& Item) {
  TStart job{ProgramFolder(), PlayerText(Item)};
  if (!FStarter.joinable()) {
    try {
      // If this throws, FStarter stays unjoinable, so the next item tries again to make the
      // thread.
      FStarter = std::thread([this] { RunStarts(); });
    } catch (const std::system_error&) {
      // No thread to be had: the loop waits for this start itself.
      const pid_t pid = Start(job);
      if (pid > 0) FPlayers.push_back(static_cast<int>(pid));
      return;
    }
  }
  {
    std::lock_guard g(FStartLock);
    FStarts.push_back(std::move(job));
  }
  FStartWake.notify_one();
}

void TzqMng::WaitStarts() const {
  std::unique_lock g(FStartLock);
  FStartIdle.wait(g, [this] { return FStarts.empty() && !FStarting; });
  // Taken over and cleared under one lock, so each id reaches FPlayers once.
  FPlayers.insert(FPlayers.end(), FStartedPids.begin(), FStartedPids.end());
  FStartedPids.clear();
}

const std::vector<int>& TzqMng::Players() const {
  WaitStarts();
  return FPlayers;
}

#include "usTimer2.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <string>

#include "clock.h"
#include "log.h"
#include "usList3.h"

namespace pollex {

// The registered timers and the handles given to them.
struct TTimerTable {
  static constexpr Integer BucketCount = 10;

  TTimerTable() : List(new TsThreadSafeList3()) { List->Init(BucketCount); }

  // Runs F(inner list) inside the list's lock.
  template <class F>
  void Locked(F&& f) {
    TIntf<IsList3> inner;
    List->Lock(inner.put());
    try {
      f(*inner);
    } catch (...) {
      List->Unlock();
      throw;
    }
    List->Unlock();
  }

  TIntf<IsThreadSafeList3> List;  // handle -> TTimer2Core*
  std::atomic<Cardinal> NextHandle{1};
};

// What a timer shares with the polls that fire it. A poll that is about to
// fire a timer holds the core, so a release of the timer meanwhile leaves
// the poll nothing dangling.
struct TTimer2Core : std::enable_shared_from_this<TTimer2Core> {
  explicit TTimer2Core(IsTimer* ASender) : Sender(ASender) {}

  // Poll side, under the table's lock.
  bool Due(Cardinal Now) const {
    if (!Enabled.load(std::memory_order_relaxed)) return false;
    const Integer interval = Interval.load(std::memory_order_relaxed);
    return interval <= 0 || !Fired || Now - LastTick >= static_cast<Cardinal>(interval);
  }

  void Fire() {
    TsTimerNotify h;
    {
      std::lock_guard lock(Lock);
      if (Dead || Running || !Enabled.load(std::memory_order_relaxed) || !Handler.Code) return;
      h = Handler;
      Running = true;
      Runner = std::this_thread::get_id();
    }
    try {
      h.Code(h.Self, Sender);
    } catch (const std::exception& e) {
      plat::LogLine(std::string("TsTimer2 OnTimer Error ") + e.what());
    } catch (...) {
      plat::LogLine("TsTimer2 OnTimer Error");
    }
    {
      std::lock_guard lock(Lock);
      Running = false;
      Runner = std::thread::id();
    }
    Idle.notify_all();
  }

  // From the timer's release: no handler starts after this, and one running
  // on another thread has returned when this does.
  void Kill() {
    std::unique_lock lock(Lock);
    Dead = true;
    Enabled.store(false, std::memory_order_relaxed);
    if (Running && Runner != std::this_thread::get_id())
      Idle.wait(lock, [this] { return !Running; });
  }

  IsTimer* const Sender;
  std::atomic<bool> Enabled{false};
  std::atomic<Integer> Interval{1000};
  // Poll side, under the table's lock.
  Cardinal LastTick = 0;
  bool Fired = false;
  // Under Lock.
  std::mutex Lock;
  std::condition_variable Idle;
  TsTimerNotify Handler;
  bool Running = false;
  std::thread::id Runner;
  bool Dead = false;
};

// ----- TsTimer2 --------------------------------------------------------------------

TsTimer2::TsTimer2() : TsTimer2(TsThreadTimerMng::LibraryTable()) {}

TsTimer2::TsTimer2(TsThreadTimerMng& Mng) : TsTimer2(Mng.FTable) {}

TsTimer2::TsTimer2(std::shared_ptr<TTimerTable> Table)
    : FTable(std::move(Table)),
      FCore(std::make_shared<TTimer2Core>(this)),
      FHandle(FTable->NextHandle.fetch_add(1, std::memory_order_relaxed)) {
  FTable->Locked([&](IsList3& l) { l.Add(FHandle, FCore.get()); });
}

TsTimer2::~TsTimer2() {
  FCore->Enabled.store(false, std::memory_order_relaxed);
  try {
    FTable->Locked([&](IsList3& l) { l.Remove(FHandle); });
  } catch (...) {
    // Removing by key raises nothing; the core is killed in any case.
  }
  FCore->Kill();
}

void TsTimer2::SetEnabled(Boolean Value) { FCore->Enabled.store(Value, std::memory_order_relaxed); }

Boolean TsTimer2::GetEnabled() { return FCore->Enabled.load(std::memory_order_relaxed); }

void TsTimer2::SetInterval(Integer Value) {
  FCore->Interval.store(Value, std::memory_order_relaxed);
}

Integer TsTimer2::GetInterval() { return FCore->Interval.load(std::memory_order_relaxed); }

void TsTimer2::SetOnTimer(TsTimerNotify Handler) {
  std::lock_guard lock(FCore->Lock);
  FCore->Handler = Handler;
}

// ----- TsThreadTimerMng -------------------------------------------------------------

TsThreadTimerMng::TsThreadTimerMng(TMode Mode) : FTable(std::make_shared<TTimerTable>()) {
  if (Mode == TMode::Thread) FThread = std::thread([this] { Run(); });
}

TsThreadTimerMng::~TsThreadTimerMng() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard lock(FStopLock);
    FStop = true;
  }
  FStopCv.notify_all();
  FThread.join();
}

void TsThreadTimerMng::Run() {
  std::unique_lock lock(FStopLock);
  while (!FStop) {
    lock.unlock();
    try {
      Poll();
    } catch (const std::exception& e) {
      plat::LogLine(std::string("TsThreadTimerMng Poll Error ") + e.what());
    } catch (...) {
      plat::LogLine("TsThreadTimerMng Poll Error");
    }
    lock.lock();
    FStopCv.wait_for(lock, std::chrono::milliseconds(1), [this] { return FStop; });
  }
}

void TsThreadTimerMng::Poll() {
  const Cardinal now = plat::GetTickCount();
  FDue.clear();
  FTable->Locked([&](IsList3& l) {
    for (Integer i = 0, n = l.GetCount(); i < n; ++i) {
      auto* core = static_cast<TTimer2Core*>(l.GetItem(i));
      if (!core->Due(now)) continue;
      core->LastTick = now;
      core->Fired = true;
      FDue.push_back(core->shared_from_this());
    }
  });
  for (const auto& core : FDue) core->Fire();
  FDue.clear();
}

Integer TsThreadTimerMng::TimerCount() {
  Integer n = 0;
  FTable->Locked([&](IsList3& l) { n = l.GetCount(); });
  return n;
}

namespace {

std::mutex gLibraryLock;
// Unloads at process exit when the library was linked in statically.
struct TLibraryMng {
  std::unique_ptr<TsThreadTimerMng> Mng;
  bool Unloaded = false;  // timers made after the unload step never fire
  ~TLibraryMng() { Mng.reset(); }
} gLibrary;

}  // namespace

void TsThreadTimerMng::Load() {
  std::lock_guard lock(gLibraryLock);
  gLibrary.Unloaded = false;
  if (!gLibrary.Mng) gLibrary.Mng = std::make_unique<TsThreadTimerMng>(TMode::Thread);
}

void TsThreadTimerMng::Unload() {
  std::unique_ptr<TsThreadTimerMng> old;
  {
    std::lock_guard lock(gLibraryLock);
    old = std::move(gLibrary.Mng);
    gLibrary.Unloaded = true;
  }
  old.reset();  // joins outside the lock: a handler may still create timers
}

std::shared_ptr<TTimerTable> TsThreadTimerMng::LibraryTable() {
  std::lock_guard lock(gLibraryLock);
  if (gLibrary.Unloaded) return std::make_shared<TTimerTable>();
  if (!gLibrary.Mng) gLibrary.Mng = std::make_unique<TsThreadTimerMng>(TMode::Thread);
  return gLibrary.Mng->FTable;
}

}  // namespace pollex

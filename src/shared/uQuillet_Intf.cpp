#include "uQuillet_Intf.h"

#include <algorithm>
#include <exception>
#include <string>

#include "clock.h"
#include "log.h"

namespace {

// Timer handlers and delayed actions are boundaries: what they throw is
// logged and dropped.
template <class F>
void Guarded(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    plat::LogLine(std::string(what) + " error: " + e.what());
  } catch (...) {
    plat::LogLine(std::string(what) + " error: unknown exception");
  }
}

}  // namespace

// ===== TsTimer =============================================================

TsTimer::TsTimer() : FAlive(std::make_shared<bool>(true)) {}

TsTimer::~TsTimer() {
  *FAlive = false;
  FEnabled = false;
  if (FTimerId != 0) plat::GuiLoop().StopTimer(FTimerId);
}

void TsTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TsTimer::SetInterval(Cardinal Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TsTimer::SetOnTimer(TsTimerProc Value) {
  FOnTimer = Value ? std::make_shared<TsTimerProc>(std::move(Value)) : nullptr;
  UpdateTimer();
}

void TsTimer::UpdateTimer() {
  if (FTimerId != 0) {
    plat::GuiLoop().StopTimer(FTimerId);
    FTimerId = 0;
  }
  if (FInterval != 0 && FEnabled && FOnTimer) {
    FTimerId = plat::GuiLoop().StartTimer(FInterval, [this] { Timer(); });
    if (FTimerId == 0) throw plat::OutOfResourcesError("资源不足");
  }
}

void TsTimer::Timer() {
  // A tick that arrives while the handler runs (it pumps messages) is dropped.
  if (_Flag == 1) return;
  _Flag = 1;
  const std::shared_ptr<bool> alive = FAlive;
  const std::shared_ptr<TsTimerProc> handler = FOnTimer;
  if (handler) Guarded("TsTimer", [&] { (*handler)(this); });
  if (*alive) _Flag = 0;
}

// ===== TsTimerEvent ========================================================

TsTimerEvent::TsTimerEvent()
    : _LastTick(plat::GetTickCount()), FAlive(std::make_shared<bool>(true)) {
  _Timer.SetEnabled(false);
  _Timer.SetOnTimer(plat::Method(this, &TsTimerEvent::Poll));
}

TsTimerEvent::~TsTimerEvent() {
  *FAlive = false;
  _Timer.SetEnabled(false);
  Clear();
}

void TsTimerEvent::AddEvent(Cardinal ATick, void* AObj, TsDelayEvent AEvent, Cardinal ATag) {
  auto item = std::make_unique<TsEventItem>();
  item->Tick = ATick;
  item->Obj = AObj;
  item->Event = std::move(AEvent);
  item->TagInt1 = ATag;
  item->Serial = ++FNextSerial;
  _List.push_back(std::move(item));
  Rearm();
}

void TsTimerEvent::AddEvent2(Cardinal ATick, void* AObj, TsDelayEvent2 AEvent2,
                             Cardinal ATagInt1, Cardinal ATagInt2, const UnicodeString& ATagStr,
                             double ATagFloat) {
  auto item = std::make_unique<TsEventItem>();
  item->Tick = ATick;
  item->StartTick = plat::GetTickCount();
  item->Obj = AObj;
  item->Event2 = std::move(AEvent2);
  item->TagInt1 = ATagInt1;
  item->TagInt2 = ATagInt2;
  item->TagStr = ATagStr;
  item->TagFloat = ATagFloat;
  item->Serial = ++FNextSerial;
  _List.push_back(std::move(item));
  Rearm();
}

void TsTimerEvent::Clear() {
  while (!_List.empty()) _List.pop_back();
  Rearm();
}

void TsTimerEvent::SetEnabled(bool Value) {
  FEnabled = Value;
  FRunning = Value;
  if (Value) _LastTick = plat::GetTickCount();
  Rearm();
}

void TsTimerEvent::Rearm() {
  if (!FRunning || _List.empty()) {
    _Timer.SetEnabled(false);
    return;
  }
  // The earliest of: each independent action, and the queued head (which
  // waits behind any independent action in front of it). Tick differences
  // are unsigned, so the wrap does no harm.
  const Cardinal now = plat::GetTickCount();
  auto left = [now](Cardinal since, Cardinal tick) -> Cardinal {
    const Cardinal gone = now - since;
    return gone >= tick ? 0 : tick - gone;
  };
  Cardinal wait = 0xFFFFFFFFu;
  for (const auto& item : _List)
    if (item->Event2) wait = std::min(wait, left(item->StartTick, item->Tick));
  const TsEventItem& head = *_List.front();
  if (head.Event) wait = std::min(wait, left(_LastTick, head.Tick));
  _Timer.SetInterval(std::max<Cardinal>(wait, 1));
  _Timer.SetEnabled(true);
}

std::unique_ptr<TsEventItem> TsTimerEvent::Take(std::uint64_t Serial) {
  auto it = std::find_if(_List.begin(), _List.end(),
                         [&](const auto& item) { return item->Serial == Serial; });
  if (it == _List.end()) return nullptr;
  std::unique_ptr<TsEventItem> item = std::move(*it);
  _List.erase(it);
  return item;
}

void TsTimerEvent::Poll(TsTimer*) {
  const std::shared_ptr<bool> alive = FAlive;
  RunDue();
  if (*alive) Rearm();
}

void TsTimerEvent::RunDue() {
  if (_List.empty()) return;
  const Cardinal now = plat::GetTickCount();
  const std::shared_ptr<bool> alive = FAlive;

  // Independent actions that are due, from the last added to the first.
  // Differences of tick counts are unsigned, so the wrap does no harm.
  std::vector<std::uint64_t> due;
  for (auto it = _List.rbegin(); it != _List.rend(); ++it) {
    const TsEventItem& item = **it;
    if (item.Event2 && static_cast<Cardinal>(now - item.StartTick) >= item.Tick) {
      due.push_back(item.Serial);
    }
  }
  // Handlers may change the list, so each action is looked up again, and
  // taken off before its handler runs.
  for (const std::uint64_t serial : due) {
    std::unique_ptr<TsEventItem> item = Take(serial);
    if (!item) continue;  // cleared by an earlier handler
    Guarded("TsTimerEvent", [&] {
      item->Event2(item->Obj, item->TagInt1, item->TagInt2, item->TagStr, item->TagFloat);
    });
    if (!*alive) return;
  }

  // The head, when it is a queued action whose wait since the last queued
  // action (or the enabling) is over.
  if (_List.empty()) return;
  const TsEventItem& head = *_List.front();
  if (head.Event && static_cast<Cardinal>(now - _LastTick) >= head.Tick) {
    std::unique_ptr<TsEventItem> item = Take(head.Serial);
    _LastTick = now;
    Guarded("TsTimerEvent", [&] { item->Event(item->Obj, static_cast<Integer>(item->TagInt1)); });
  }
}

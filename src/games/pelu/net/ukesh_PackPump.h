// The table's message pump: a 1 ms timer on the GUI loop that sends the
// keep-alive when it is due and hands at most 51 received messages per
// tick, oldest first, to the dispatch, which reads each into its record
// and calls the table's handler inside a guard.
//
// Owned by the table form, with the connection it pumps (which must
// outlive it). GUI thread only. A message is copied out of the list and
// deleted from it before the list is unlocked, and only then handled: a
// handler that runs a modal box or a nested loop never holds the list, so
// the receive thread (and with it every acknowledgement) keeps going.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "types.h"
#include "uLogLimiter.h"
#include "uQuillet_Intf.h"
#include "ukesh_NetMng.h"
#include "ukesh_Proto.h"

class Tkesh_PackPump {
 public:
  // The keep-alive goes out when more than this many ms passed since the
  // last one (the stored tick starts at 0: the first tick sends one).
  static constexpr Cardinal kKeepAliveMs = 20000;
  // Messages handled per 1 ms tick, so a burst never holds the GUI long.
  static constexpr Integer kPerTick = 51;
  // Largest message the pump copies out; a longer one is removed unread.
  static constexpr Integer kCopyRoom = 51208;
  static constexpr Cardinal kTickMs = 1;

  // Starts the 1 ms timer at once.
  explicit Tkesh_PackPump(Tkesh_NetMng& Net);
  ~Tkesh_PackPump();
  Tkesh_PackPump(const Tkesh_PackPump&) = delete;
  Tkesh_PackPump& operator=(const Tkesh_PackPump&) = delete;

  // Filled by the owner; empty handlers drop their messages.
  kesh::TKeshHandlers Handlers;

  // One tick: the keep-alive rule, then up to kPerTick messages.
  void PumpPacks();
  // Routes one message by its command (see kesh::DispatchPack).
  kesh::TKeshDispatch DispatchPack(const void* Data, Integer Size);
  // The table's log line, to the local log monitor.
  void Log(std::string_view Text);

  // Messages their reader refused so far (diagnostics).
  Integer RefusedCount() const { return refused_; }

  // Stops or restarts the timer (tests drive PumpPacks themselves).
  void SetEnabled(bool Value);

  // While held (a question the user answers is open), ticks send the
  // keep-alive and hand on nothing: the messages wait in the list, still
  // acknowledged by the receive thread, and reach their handlers in order
  // once the last hold ends. Holds nest.
  void Hold() { ++holds_; }
  void Release() {
    if (holds_ > 0) --holds_;
  }
  bool Held() const { return holds_ > 0; }

 private:
  void DoTimer(TsTimer* Sender);

  Tkesh_NetMng& net_;
  std::unique_ptr<TsTimer> timer_;
  Cardinal last_keep_alive_ = 0;
  // The copy of one message: header and kCopyRoom bytes, 8-byte aligned,
  // allocated once.
  std::vector<std::uint64_t> item_;
  TLogLimiter refused_log_;
  Integer refused_ = 0;
  int holds_ = 0;
};

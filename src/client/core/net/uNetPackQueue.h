// Hand-over of received messages from a transport's receive thread to the
// GUI thread: the class library's locked packet list, filled by the receive
// callback and emptied one message per timer tick into a buffer that holds
// the largest message the transport reassembles.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "uQuillet_Intf.h"

// Largest message the packet-UDP transport puts together (101 chunks).
constexpr Integer NetMaxMessage = 102400;

class TNetPackQueue {
 public:
  TNetPackQueue();
  ~TNetPackQueue();
  TNetPackQueue(const TNetPackQueue&) = delete;
  TNetPackQueue& operator=(const TNetPackQueue&) = delete;

  // Receive thread: appends a copy with tag 1. False when the message is
  // larger than any the transport delivers or the list refused it.
  bool Add(Cardinal IP, Word Port, const void* Buf, Integer Size);

  // GUI thread: takes the oldest message off the list. Its data stays valid
  // in Item() until the next call. False when the list was empty.
  bool TakeFirst();
  const TPackItem& Item() const { return *reinterpret_cast<const TPackItem*>(FBuf.data()); }

  Integer Count();

 private:
  TIntf<Iv4ThreadSafePackList> FList;
  std::vector<std::uint64_t> FBuf;  // header and data, 8-byte aligned
};

// Writes a log line at most once per interval; lines held back in between
// are counted and reported with the next line that goes out. Safe from any
// thread.
class TLogLimiter {
 public:
  explicit TLogLimiter(std::uint32_t IntervalMs = 1000) : FInterval(IntervalMs) {}
  // True when the caller should write its line now.
  bool Allow(std::uint32_t& Suppressed);

 private:
  std::uint32_t FInterval;
  std::atomic<std::uint64_t> FNext{0};
  std::atomic<std::uint32_t> FHeld{0};
};

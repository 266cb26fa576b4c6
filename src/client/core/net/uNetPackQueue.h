// Hand-over of received messages from a transport's receive thread to the
// GUI thread: the class library's locked packet list, filled by the receive
// callback and emptied one message per timer tick into a buffer that holds
// the largest message the transport reassembles.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "uLogLimiter.h"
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
  const TPackItem& Item() const { return *reinterpret_cast<const TPackItem*>(FBuf.get()); }

  Integer Count();
  // Drops every message waiting on the list.
  void Clear();

 private:
  TIntf<Iv4ThreadSafePackList> FList;
  // Header and data, 8-byte aligned. Only the header starts zeroed: the
  // data part (as large as the largest message) is written before it is
  // read, and pages never written are never taken from the system.
  static constexpr std::size_t kBufWords = (PackItemHeaderSize + NetMaxMessage + 7) / 8;
  std::unique_ptr<std::uint64_t[]> FBuf;
};

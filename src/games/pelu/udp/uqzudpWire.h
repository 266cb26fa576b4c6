// The lamp-wheel datagram. Byte 0 is the key byte, sent in clear; bytes 1 to
// the end are scrambled with it. Multi-byte fields are little-endian; IPv4
// addresses are 32-bit values whose bytes in memory are the network order.
//
// Data (type 1), after unscrambling:
//   0 u8 key | 1 u8 type | 2 u32 seq | 6 u8 need-ack | 7 u32 sender tick |
//   11 u32 message id | 15 u32 first seq | 19 u32 last seq |
//   23 u16 payload length | 25 payload | 25 + length u8 0
// Acknowledgement (type 2), 14 bytes: 0 key | 1 type | 2 u32 seq | 6 8 bytes
// reserved (zeros here, ignored on receipt).
// Statistics block, 54 bytes, unscrambled, to 127.0.0.1:18003.
#pragma once

#include <cstdint>
#include <cstring>

#include "uPackUdpWire.h"

namespace lampudp {

constexpr std::uint8_t kTypeData = 1;
constexpr std::uint8_t kTypeAck = 2;
constexpr int kHeaderSize = 25;
constexpr int kOverhead = kHeaderSize + 1;  // the trailing zero byte
constexpr int kFragment = 1200;             // payload bytes per datagram at most
constexpr int kDataRoom = kOverhead + kFragment;
constexpr int kAckSize = 14;
constexpr int kMaxDatagram = 1500;
constexpr int kStatsSize = packudp::kStatsSize;
// A reassembled message is at most this long; the sender refuses longer.
constexpr int kMaxMessage = 102400;
// Receive slots per window: the fragments of one message span at most this
// many sequence numbers.
constexpr std::uint32_t kSlots = 500;

// Byte order helpers and the statistics block are the packet-UDP
// protocol's: the same little-endian fields and the same 54-byte layout.
using packudp::GetU16;
using packudp::GetU32;
using packudp::PutU16;
using packudp::PutU32;
using TStatsBlock = packudp::TPackUdpStats;

struct TDataHeader {
  std::uint32_t Seq = 0;
  std::uint8_t NeedAck = 0;
  std::uint32_t Tick = 0;
  std::uint32_t MsgId = 0;
  std::uint32_t First = 0;
  std::uint32_t Last = 0;
  std::uint16_t Length = 0;

  // Reads the header of an unscrambled data datagram of Size bytes; false
  // when Size is below the smallest data datagram.
  bool Read(const std::uint8_t* p, std::size_t Size) {
    if (Size < static_cast<std::size_t>(kOverhead)) return false;
    Seq = GetU32(p + 2);
    NeedAck = p[6];
    Tick = GetU32(p + 7);
    MsgId = GetU32(p + 11);
    First = GetU32(p + 15);
    Last = GetU32(p + 19);
    Length = GetU16(p + 23);
    return true;
  }
  void Write(std::uint8_t* p) const {
    p[0] = 0;
    p[1] = kTypeData;
    PutU32(p + 2, Seq);
    p[6] = NeedAck;
    PutU32(p + 7, Tick);
    PutU32(p + 11, MsgId);
    PutU32(p + 15, First);
    PutU32(p + 19, Last);
    PutU16(p + 23, Length);
  }
  // Fragments of the message, counted across the wrap.
  std::uint32_t Span() const { return Last - First; }
  bool InSpan() const { return Seq - First <= Last - First; }
};

static_assert(1 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 2 == kHeaderSize);

}  // namespace lampudp

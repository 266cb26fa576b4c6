// Wire records of the packet-UDP protocol: the data datagram header, the
// acknowledgement and the statistics block. All fields little-endian; byte 0
// of a datagram is the scrambler seed, bytes 1.. travel scrambled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace packudp {

constexpr std::uint8_t kKindData = 1;
constexpr std::uint8_t kKindAck = 2;
constexpr int kHeaderSize = 25;
constexpr int kAckSize = 14;
constexpr int kStatsSize = 54;
constexpr int kChunkSize = 900;             // payload bytes per chunk we send
constexpr int kMaxDatagram = 1500;          // larger datagrams are never sent
constexpr std::uint32_t kMaxChunks = 101;   // chunks of one message
constexpr int kMaxMessage = 102400;         // bytes of one reassembled message
constexpr int kDataRoom = kHeaderSize + kChunkSize + 1;

inline std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Header of a data datagram (TPackUdpHeader); the payload and one spare zero
// byte follow, so the datagram is Size + 26 bytes.
struct TPackUdpHeader {
  std::uint8_t Key = 0;
  std::uint8_t Kind = kKindData;
  std::uint32_t Seq = 0;
  std::uint8_t NeedAck = 0;
  std::uint32_t Tick = 0;
  std::uint32_t PackID = 0;
  std::uint32_t FirstSeq = 0;
  std::uint32_t LastSeq = 0;
  std::uint16_t Size = 0;

  void Write(std::uint8_t* p) const {
    p[0] = Key;
    p[1] = Kind;
    PutU32(p + 2, Seq);
    p[6] = NeedAck;
    PutU32(p + 7, Tick);
    PutU32(p + 11, PackID);
    PutU32(p + 15, FirstSeq);
    PutU32(p + 19, LastSeq);
    PutU16(p + 23, Size);
  }
  // Reads the header of an unscrambled datagram of len bytes. False when the
  // datagram is too short for a header.
  [[nodiscard]] bool Read(const std::uint8_t* p, std::size_t len) {
    if (len < static_cast<std::size_t>(kHeaderSize)) return false;
    Key = p[0];
    Kind = p[1];
    Seq = GetU32(p + 2);
    NeedAck = p[6];
    Tick = GetU32(p + 7);
    PackID = GetU32(p + 11);
    FirstSeq = GetU32(p + 15);
    LastSeq = GetU32(p + 19);
    Size = GetU16(p + 23);
    return true;
  }
  // Chunks after the first of a message and the message's span, wrap-safe.
  std::uint32_t Span() const { return LastSeq - FirstSeq; }
  std::uint32_t Index() const { return Seq - FirstSeq; }
  // FirstSeq <= Seq <= LastSeq (modulo 2^32) and at most 101 chunks.
  bool SpanValid() const { return Span() < kMaxChunks && Index() <= Span(); }
};

// Writes the 14-byte acknowledgement of seq (seed byte left 0).
inline void WriteAck(std::uint8_t* p, std::uint32_t seq) {
  std::memset(p, 0, kAckSize);
  p[1] = kKindAck;
  PutU32(p + 2, seq);
}

// The statistics block sent to the local monitor every 3 s (TPackUdpStats).
struct TPackUdpStats {
  std::uint16_t LocalPort = 0;
  std::int32_t Received = 0;
  std::int32_t UnknownKind = 0;
  std::int32_t DataAccepted = 0;
  std::int32_t AcksSent = 0;
  std::int32_t DatagramsSent = 0;
  std::int32_t ReliableQueued = 0;
  std::int32_t Resends = 0;
  std::int32_t MaxTries = 0;
  std::int32_t Pending = 0;
  std::int32_t MaxPending = 0;
  std::int32_t Reserved1 = 0;
  std::int32_t Reserved2 = 0;
  std::uint32_t Tick = 0;

  void Write(std::uint8_t* p) const {
    PutU16(p, LocalPort);
    std::uint8_t* q = p + 2;
    for (std::int32_t x : {Received, UnknownKind, DataAccepted, AcksSent, DatagramsSent,
                           ReliableQueued, Resends, MaxTries, Pending, MaxPending, Reserved1,
                           Reserved2}) {
      PutU32(q, static_cast<std::uint32_t>(x));
      q += 4;
    }
    PutU32(q, Tick);
  }
};
static_assert(2 + 12 * 4 + 4 == kStatsSize);
static_assert(1 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 2 == kHeaderSize);
static_assert(1 + 1 + 4 + 8 == kAckSize);

}  // namespace packudp

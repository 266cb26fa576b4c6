// Packets of the audio/video transport and the ring of recent packets that
// the sender, the relay and the receivers answer loss requests from.
//
// A data packet is a 23-byte header, Size bytes of frame data and one spare
// byte; every field is little-endian. Control packets are 8 or 16 bytes with
// the kind in their first byte.
#pragma once

#include <cstddef>
#include <memory>

#include "types.h"

namespace medl {

// Kinds in byte 0.
constexpr Byte kKindLogin = 15;      // login / keep-alive of a receiver
constexpr Byte kKindLeave = 17;      // a receiver leaves
constexpr Byte kKindData = 20;       // data packet
constexpr Byte kKindNack = 21;       // loss request
constexpr Byte kKindRelayData = 203; // data forwarded from one relay to another
constexpr Byte kKindSetSender = 204; // choose the sender a relay carries
constexpr Byte kKind205 = 205;

constexpr int kHeaderSize = 23;
constexpr int kMaxData = 976;
constexpr int kOverhead = kHeaderSize + 1;          // header and spare byte
constexpr int kMaxPacket = kMaxData + kOverhead;    // 1,000 bytes
constexpr int kControlSize = 8;                     // login, leave, set sender
constexpr int kNackSize = 16;

// Field offsets of the data packet.
constexpr int kOffKind = 0;
constexpr int kOffChannel = 1;
constexpr int kOffSeq = 6;
constexpr int kOffResent = 10;
constexpr int kOffUserID = 11;
constexpr int kOffTick = 15;
constexpr int kOffFrameKind = 19;
constexpr int kOffReplay = 20;
constexpr int kOffSize = 21;
static_assert(kOffSize + 2 == kHeaderSize);

// FrameKind values the relay treats specially.
constexpr Byte kFrameKey = 3;
inline bool IsFrameData(Byte frame_kind) { return frame_kind >= 2 && frame_kind <= 4; }

// Header of a data packet (TmedlTransPacket without its data).
struct TmedlTransHeader {
  Byte Kind = kKindData;
  Cardinal Channel = 0;
  Cardinal Seq = 0;
  Byte Resent = 0;
  Cardinal UserID = 0;
  Cardinal Tick = 0;
  Byte FrameKind = 0;
  Byte Replay = 0;
  Word Size = 0;
};

inline Cardinal GetU32(const Byte* p) {
  return static_cast<Cardinal>(p[0]) | static_cast<Cardinal>(p[1]) << 8 |
         static_cast<Cardinal>(p[2]) << 16 | static_cast<Cardinal>(p[3]) << 24;
}
inline Word GetU16(const Byte* p) {
  return static_cast<Word>(p[0] | p[1] << 8);
}
inline void PutU32(Byte* p, Cardinal v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
  p[2] = static_cast<Byte>(v >> 16);
  p[3] = static_cast<Byte>(v >> 24);
}
inline void PutU16(Byte* p, Word v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
}

// Reads the header of a data packet (Kind 20 or 203). True only when the
// datagram is exactly Size + 24 bytes and Size is at most 976; anything else
// is to be dropped.
[[nodiscard]] bool ParseData(const void* buf, std::size_t len, TmedlTransHeader& h);
// Writes a whole data packet into out (room for Size + 24 bytes); returns
// its length, or 0 when the data is too long.
int WriteData(Byte* out, const TmedlTransHeader& h, const void* data);

// Control packets.
void WriteControl(Byte (&out)[kControlSize], Byte kind, Cardinal user_id);
void WriteNack(Byte (&out)[kNackSize], Cardinal seq, Cardinal user_id);

// True when a comes after b in sequence order (serial arithmetic, so the
// numbers may wrap).
inline bool SeqAfter(Cardinal a, Cardinal b) { return static_cast<std::int32_t>(a - b) > 0; }

// Ring of recent packets (TmedlPackMng): slot Seq mod the slot count holds
// one packet. Besides the slots it marks the newest packet carrying frame
// data (FrameKind 2, 3 or 4) and the newest key frame (FrameKind 3).
// Not locked: each owner guards its ring.
class TmedlPackMng {
 public:
  explicit TmedlPackMng(Cardinal slots);

  Cardinal SlotCount() const { return slots_; }
  // Stores a packet that ParseData accepted.
  void Store(const Byte* pkt, int len);
  bool Has(Cardinal seq) const;
  // The stored packet of seq and its length, or nullptr.
  const Byte* Get(Cardinal seq, int& len) const;
  // Mutable access for in-place field changes (Kind, Resent, Replay).
  Byte* GetMutable(Cardinal seq, int& len);
  // True when every packet from the key-frame mark to the newest frame-data
  // mark is present (also when the newest mark lies before the key mark).
  bool AllPresent() const;
  Cardinal KeyMark() const { return key_mark_; }
  Cardinal FrameMark() const { return frame_mark_; }
  void Clear();

 private:
  struct Slot {
    Cardinal seq = 0;
    int len = 0;  // 0: empty
    Byte data[kMaxPacket];
  };
  const Cardinal slots_;
  std::unique_ptr<Slot[]> ring_;
  Cardinal key_mark_ = 0;
  Cardinal frame_mark_ = 0;
  bool have_key_ = false;
  bool have_frame_ = false;
};

}  // namespace medl

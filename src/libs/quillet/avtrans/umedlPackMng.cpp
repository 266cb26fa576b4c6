/*
 * Converts data packets between bytes and header fields, builds the small control packets and
 * keeps recent packets in a ring indexed by sequence number. Store reads fields at fixed offsets,
 * so it relies on packets that ParseData accepted or WriteData built. The two marks it moves let
 * AllPresent tell whether the latest key frame and what follows it are complete.
 */
#include "umedlPackMng.h"

#include <cstring>

namespace medl {

bool ParseData(const void* buf, std::size_t len, TmedlTransHeader& h) {
  if (!buf || len < static_cast<std::size_t>(kOverhead)) return false;
  const Byte* p = static_cast<const Byte*>(buf);
  const Word size = GetU16(p + kOffSize);
  // A packet with 100 data bytes must be exactly 124 bytes long, so later code can read h.Size
  // bytes without passing the end of the datagram.
  if (size > kMaxData || len != static_cast<std::size_t>(size) + kOverhead) return false;
  h.Kind = p[kOffKind];
  h.Channel = GetU32(p + kOffChannel);
  h.Seq = GetU32(p + kOffSeq);
  h.Resent = p[kOffResent];
  h.UserID = GetU32(p + kOffUserID);
  h.Tick = GetU32(p + kOffTick);
  h.FrameKind = p[kOffFrameKind];
  h.Replay = p[kOffReplay];
  h.Size = size;
  return true;
}

int WriteData(Byte* out, const TmedlTransHeader& h, const void* data) {
  if (h.Size > kMaxData) return 0;
  out[kOffKind] = h.Kind;
  PutU32(out + kOffChannel, h.Channel);
  // Byte 5 belongs to no field; zeroing it keeps stale memory off the wire.
  out[5] = 0;
  PutU32(out + kOffSeq, h.Seq);
  out[kOffResent] = h.Resent;
  PutU32(out + kOffUserID, h.UserID);
  PutU32(out + kOffTick, h.Tick);
  out[kOffFrameKind] = h.FrameKind;
  out[kOffReplay] = h.Replay;
  PutU16(out + kOffSize, h.Size);
  if (h.Size) std::memcpy(out + kHeaderSize, data, h.Size);
  out[kHeaderSize + h.Size] = 0;
  return h.Size + kOverhead;
}

void WriteControl(Byte (&out)[kControlSize], Byte kind, Cardinal user_id) {
  std::memset(out, 0, sizeof out);
  out[0] = kind;
  PutU32(out + 4, user_id);
}

void WriteNack(Byte (&out)[kNackSize], Cardinal seq, Cardinal user_id) {
  std::memset(out, 0, sizeof out);
  out[0] = kKindNack;
  PutU32(out + 4, seq);
  PutU32(out + 8, user_id);
}

TmedlPackMng::TmedlPackMng(Cardinal slots)
    : slots_(slots ? slots : 1), ring_(std::make_unique<Slot[]>(slots_)) {}

void TmedlPackMng::Store(const Byte* pkt, int len) {
  if (len < kOverhead || len > kMaxPacket) return;
  const Cardinal seq = GetU32(pkt + kOffSeq);
  // Numbers that share a slot replace each other: with 512 slots, 5 and 517 both use slot 5, so
  // lookups also compare the stored number.
  Slot& s = ring_[seq % slots_];
  std::memcpy(s.data, pkt, static_cast<std::size_t>(len));
  s.len = len;
  s.seq = seq;
  const Byte frame_kind = pkt[kOffFrameKind];
  // A late, older packet fills its slot but moves no mark back.
  if (IsFrameData(frame_kind) && (!have_frame_ || SeqAfter(seq, frame_mark_))) {
    frame_mark_ = seq;
    have_frame_ = true;
  }
  if (frame_kind == kFrameKey && (!have_key_ || SeqAfter(seq, key_mark_))) {
    key_mark_ = seq;
    have_key_ = true;
  }
}

bool TmedlPackMng::Has(Cardinal seq) const {
  const Slot& s = ring_[seq % slots_];
  return s.len > 0 && s.seq == seq;
}

const Byte* TmedlPackMng::Get(Cardinal seq, int& len) const {
  const Slot& s = ring_[seq % slots_];
  if (s.len <= 0 || s.seq != seq) {
    len = 0;
    return nullptr;
  }
  len = s.len;
  return s.data;
}

Byte* TmedlPackMng::GetMutable(Cardinal seq, int& len) {
  return const_cast<Byte*>(Get(seq, len));
}

bool TmedlPackMng::AllPresent() const {
  if (!have_key_) return false;  // no key frame yet: nothing a viewer could start from
  if (SeqAfter(key_mark_, frame_mark_)) return true;
  // Unsigned subtraction holds across the wrap: key mark 0xFFFFFFFE and frame mark 1 give 3, so
  // four packets are checked.
  const Cardinal span = frame_mark_ - key_mark_;
  if (span >= slots_) return false;  // the group no longer fits the ring
  for (Cardinal i = 0; i <= span; ++i)
    if (!Has(key_mark_ + i)) return false;
  return true;
}

void TmedlPackMng::Clear() {
  for (Cardinal i = 0; i < slots_; ++i) {
    ring_[i].len = 0;
    ring_[i].seq = 0;
  }
  key_mark_ = frame_mark_ = 0;
  have_key_ = have_frame_ = false;
}

}  // namespace medl

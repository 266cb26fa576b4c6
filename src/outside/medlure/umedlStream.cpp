/*
 * Turns coded units into numbered pieces and back. CutUnit writes each piece; on the receiving
 * side ReadPiece checks a header, and Joiner::Add relies on those checks when it copies payload by
 * index. Add files a piece under its unit, Drain hands on complete units in number order, and
 * GiveUpNext moves past a unit that is late or crowded out. An incomplete unit at the front holds
 * back all later ones, so Sweep has to run even when no pieces arrive.
 */
#include "umedlStream.h"

#include <algorithm>
#include <cstring>

namespace medl {

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint8_t TransportKind(UnitKind kind, int index) {
  if (kind == UnitKind::Audio) return 1;
  return kind == UnitKind::VideoKey && index == 0 ? 3 : 2;
}

// Fields of h are filled before the count and index are checked, so they mean something only when
// this returns true.
bool ReadPiece(const std::uint8_t* buf, int len, PieceHeader& h) {
  if (buf == nullptr || len <= kPieceHeader || len > kPacketData) return false;
  const std::uint8_t kind = buf[0];
  if (kind < 1 || kind > 3) return false;
  h.Kind = static_cast<UnitKind>(kind);
  h.Unit = Get32(buf + 1);
  h.Index = Get16(buf + 5);
  h.Count = Get16(buf + 7);
  h.Tick = Get32(buf + 9);
  if (h.Count == 0 || h.Count > kMaxPieces || h.Index >= h.Count) return false;
  const int payload = len - kPieceHeader;
  // Every piece but the last is full, so a unit's size follows from its
  // count and its last piece.
  if (h.Index + 1 < h.Count && payload != kPiecePayload) return false;
  // The smallest size the unit can have, judging by this piece. With 273 pieces the first 272 hold
  // 261,936 bytes, so a last piece over 208 bytes breaks the 262,144 limit.
  const long least = static_cast<long>(h.Count - 1) * kPiecePayload +
                     (h.Index + 1 == h.Count ? payload : 1);
  if (least > kMaxUnitBytes) return false;
  return true;
}

bool CutUnit(UnitKind kind, std::uint32_t unit, std::uint32_t tick, const std::uint8_t* data,
             int len, const EmitPiece& emit) {
  if (data == nullptr || len <= 0 || len > kMaxUnitBytes) return false;
  // Rounds up: 2000 bytes make 3 pieces with payloads of 963, 963 and 74.
  const int count = (len + kPiecePayload - 1) / kPiecePayload;
  std::uint8_t buf[kPacketData];
  buf[0] = static_cast<std::uint8_t>(kind);
  Put32(buf + 1, unit);
  Put16(buf + 7, static_cast<std::uint16_t>(count));
  Put32(buf + 9, tick);
  for (int i = 0; i < count; ++i) {
    const int off = i * kPiecePayload;
    const int n = std::min(kPiecePayload, len - off);
    Put16(buf + 5, static_cast<std::uint16_t>(i));
    std::memcpy(buf + kPieceHeader, data + off, static_cast<std::size_t>(n));
    // One buffer serves all pieces, so emit must be done with the bytes when it returns. Byte 0
    // stays 3 throughout a key frame; just the transport kind drops to 2 after the first piece.
    emit(TransportKind(kind, i), buf, kPieceHeader + n);
  }
  return true;
}

void Joiner::Reset() {
  started_ = false;
  needKey_ = video_;
  pending_.clear();
}

bool Joiner::Start(const PieceHeader& h) {
  if (video_ && h.Kind != UnitKind::VideoKey) {
    ++skipped_;  // a picture can only start at a key frame
    return false;
  }
  started_ = true;
  // needKey_ begins as true for audio too; without this line Deliver would skip every audio unit.
  needKey_ = video_;
  base_ = next_ = h.Unit;
  return true;
}

void Joiner::Add(const PieceHeader& h, const std::uint8_t* payload, int len, std::uint32_t now,
                 std::vector<JoinedUnit>& out) {
  if (video_ == (h.Kind == UnitKind::Audio)) return;  // the other medium
  if (!started_ && !Start(h)) return;
  // Unsigned differences stay right when unit numbers wrap. With next_ at 1000, unit 900 is 100
  // behind and ignored as late, while unit 1 is 999 behind, which as `ahead` is a huge value and
  // so restarts the stream.
  const std::uint32_t ahead = h.Unit - next_;
  const std::uint32_t behind = next_ - h.Unit;
  if (ahead >= 0x80000000u && behind <= kRestartBehind) return;  // handed on or given up
  if (ahead >= kRestartDistance) {
    Reset();  // the sender started over
    if (!Start(h)) return;
  }
  // Distances keep the map in stream order across a wrap: from base 0xFFFFFFFE, unit 1 gets key 3.
  const std::uint32_t key = h.Unit - base_;
  auto it = pending_.find(key);
  if (it == pending_.end()) {
    while (pending_.size() >= kMaxPending) {
      GiveUpNext();
      Drain(now, out);
      if (h.Unit - next_ >= 0x80000000u) return;  // this unit was given up meanwhile
    }
    Pending p;
    p.Kind = h.Kind;
    p.Tick = h.Tick;
    // Set by the first piece to arrive; later pieces do not extend the wait.
    p.FirstSeen = now;
    p.Got.assign(h.Count, 0);
    p.Data.resize(static_cast<std::size_t>(h.Count) * kPiecePayload);
    it = pending_.emplace(key, std::move(p)).first;
  }
  Pending& p = it->second;
  if (p.Kind != h.Kind || p.Got.size() != h.Count) return;  // disagrees with its first piece
  if (p.Got[h.Index]) return;                               // a duplicate
  p.Got[h.Index] = 1;
  ++p.Have;
  std::memcpy(p.Data.data() + static_cast<std::size_t>(h.Index) * kPiecePayload, payload,
              static_cast<std::size_t>(len));
  if (h.Index + 1 == h.Count) p.LastLen = len;
  Drain(now, out);
}

void Joiner::Deliver(std::uint32_t unit, Pending& p, std::vector<JoinedUnit>& out) {
  if (needKey_ && p.Kind != UnitKind::VideoKey) {
    ++skipped_;
    return;
  }
  needKey_ = false;
  JoinedUnit u;
  u.Kind = p.Kind;
  u.Unit = unit;
  u.Tick = p.Tick;
  // Cuts the unused tail of the last slot. LastLen is valid here because a complete unit has its
  // last piece.
  p.Data.resize((p.Got.size() - 1) * kPiecePayload + static_cast<std::size_t>(p.LastLen));
  u.Data = std::move(p.Data);
  out.push_back(std::move(u));
}

void Joiner::Drain(std::uint32_t, std::vector<JoinedUnit>& out) {
  for (;;) {
    auto it = pending_.find(next_ - base_);
    if (it == pending_.end() || !it->second.Complete()) return;
    Deliver(next_, it->second, out);
    pending_.erase(it);
    ++next_;
  }
}

void Joiner::GiveUpNext() {
  ++dropped_;
  if (video_) needKey_ = true;
  auto it = pending_.find(next_ - base_);
  if (it != pending_.end()) {
    pending_.erase(it);
    ++next_;
    return;
  }
  // Nothing of the expected unit ever came: skip the whole gap up to the
  // first unit that did (for video, to the first key frame past it).
  if (pending_.empty()) {
    ++next_;
    return;
  }
  auto to = pending_.begin();
  if (video_) {
    auto key = std::find_if(pending_.begin(), pending_.end(),
                            [](const auto& e) { return e.second.Kind == UnitKind::VideoKey; });
    // With unit 10 missing, deltas 11 and 12 and key frame 14 waiting, 11 and 12 go and next_
    // becomes 14. Without a key frame next_ becomes 11, and Deliver skips the deltas as they
    // complete.
    if (key != pending_.end()) {
      to = key;
      pending_.erase(pending_.begin(), key);  // deltas that cannot be decoded
    }
  }
  next_ = base_ + to->first;
}

void Joiner::Sweep(std::uint32_t now, std::vector<JoinedUnit>& out) {
  while (!pending_.empty()) {
    // The expected unit is overdue once anything at or after it has
    // waited the full time.
    std::uint32_t oldest = 0;
    // Looks at all waiting units, as the expected one may have no entry. If 7 never came and 8
    // arrived at 100, 7 is given up at 350 and a complete audio unit 8 follows at once.
    for (const auto& e : pending_) oldest = std::max(oldest, now - e.second.FirstSeen);
    if (oldest < kWaitMs) return;
    GiveUpNext();
    Drain(now, out);
  }
}

}  // namespace medl

/*
 * Rebuilds messages from chunks that may arrive in any order, and remembers recent chunks so that
 * repeats can be recognised. AddPack checks a datagram, finds or makes the TsIP of its address,
 * and that object files the chunk in the window of its port, in the slot given by the low bits of
 * Seq. When the last missing chunk arrives, the payloads are joined in assembly_ and passed to the
 * callback within the same call. Each window's Bytes and the manager's stored_ count the same
 * payloads, so both must change together. There is no lock here, so callers must not overlap their
 * calls.
 */
#include "uv4udpPackMng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "log.h"
#include "uPackUdpWire.h"

namespace {

// Slots per window. A power of two, so Seq and Seq + n keep distinct slots
// across the 32-bit wrap; more than the 101 chunks of the longest message.
constexpr std::uint32_t kSlots = 512;

// A slot outlives its payload: after delivery Data is empty, but Used, Seq and Tick stay, so a
// late resend still counts as a duplicate.
struct TSlot {
  std::uint32_t Seq = 0;
  std::uint32_t Tick = 0;
  std::uint32_t PackID = 0;
  std::uint32_t Size = 0;  // payload bytes held (0 when none)
  bool Used = false;
  std::unique_ptr<std::uint8_t[]> Data;
};

struct TWindow {
  Cardinal IP = 0;
  Word Port = 0;
  std::uint64_t LastTick = 0;
  std::uint32_t Bytes = 0;  // payload bytes held by this window
  TSlot Slots[kSlots];
};

void Log(const char* fmt, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, fmt, args...);
  plat::LogLine(line);
}

}  // namespace

// Holds the windows of one remote address and charges their payload bytes to the manager, which
// must therefore outlive it.
class TsIP {
 public:
  TsIP(Tv4udpPackMng& mng, Cardinal ip, std::uint64_t now) : mng_(mng), ip_(ip), last_(now) {}
  ~TsIP() {
    for (auto& w : windows_) Release(*w);
  }

  std::uint64_t LastActivity() const { return last_; }

  const TWindow* Find(Word port) const {
    for (const auto& w : windows_)
      if (w->Port == port) return w.get();
    return nullptr;
  }

  void Add(Word port, const packudp::TPackUdpHeader& h, const std::uint8_t* payload,
           std::uint64_t now) {
    last_ = now;
    TWindow& w = WindowFor(port, now);
    // Chunks 512 apart share a slot: Seq 188 and Seq 700 both land in slot 188, and the newer one
    // replaces the older.
    TSlot& slot = w.Slots[h.Seq & (kSlots - 1)];
    // The old payload goes before the limits are tested, so its bytes do not count against the new
    // chunk; CanStore allows for the same.
    Free(w, slot);
    slot.Used = true;
    slot.Seq = h.Seq;
    slot.Tick = h.Tick;
    slot.PackID = h.PackID;
    w.LastTick = now;
    if (h.LastSeq == h.FirstSeq) return;  // one chunk: header kept for duplicates
    if (h.Size == 0 || w.Bytes + h.Size > Tv4udpPackMng::kWindowBytes ||
        mng_.stored_ + h.Size > Tv4udpPackMng::kMaxStoredBytes)
      return;  // beyond what one peer may make us hold: the chunk stays empty
    slot.Data = std::make_unique<std::uint8_t[]>(h.Size);
    std::memcpy(slot.Data.get(), payload, h.Size);
    slot.Size = h.Size;
    w.Bytes += h.Size;
    mng_.stored_ += h.Size;
    OutBigPack(w, h);
  }

 private:
  TWindow& WindowFor(Word port, std::uint64_t now) {
    for (auto& w : windows_)
      if (w->Port == port) return *w;
    if (windows_.size() >= Tv4udpPackMng::kMaxPortsPerPeer) {
      // The quietest port of this address gives way.
      auto oldest = std::min_element(windows_.begin(), windows_.end(), [](auto& a, auto& b) {
        return a->LastTick < b->LastTick;
      });
      // Erasing a window does not lower stored_ by itself, so its payloads are given back first.
      Release(**oldest);
      windows_.erase(oldest);
    }
    auto w = std::make_unique<TWindow>();
    w->IP = ip_;
    w->Port = port;
    w->LastTick = now;
    windows_.push_back(std::move(w));
    return *windows_.back();
  }

  void Free(TWindow& w, TSlot& s) {
    if (s.Data) {
      w.Bytes -= s.Size;
      mng_.stored_ -= s.Size;
      s.Data.reset();
    }
    s.Size = 0;
  }
  void Release(TWindow& w) {
    for (auto& s : w.Slots) Free(w, s);
  }

  // Delivers the message of h when every chunk from FirstSeq to LastSeq holds
  // its payload.
  void OutBigPack(TWindow& w, const packudp::TPackUdpHeader& h) {
    // Unsigned subtraction keeps the span right across the wrap: FirstSeq 0xFFFFFFFE and LastSeq 1
    // give 3, which means four chunks.
    const std::uint32_t span = h.LastSeq - h.FirstSeq;
    if (span >= packudp::kMaxChunks) return;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i <= span; ++i) {
      const std::uint32_t s = h.FirstSeq + i;
      const TSlot& slot = w.Slots[s & (kSlots - 1)];
      // The Seq comparison rejects a slot now held by a chunk from another round of the window;
      // missing Data means the payload was not kept or has already been delivered.
      if (!slot.Used || slot.Seq != s || !slot.Data) return;
      total += slot.Size;
    }
    std::uint32_t done = 0;
    try {
      auto& buf = mng_.assembly_;
      // A message that is too long still passes through the loop below, which frees its slots
      // without copying, so it does not go on occupying the byte limits.
      const bool fits = total <= packudp::kMaxMessage;
      if (fits) buf.resize(static_cast<std::size_t>(total));
      for (std::uint32_t i = 0; i <= span; ++i) {
        TSlot& slot = w.Slots[(h.FirstSeq + i) & (kSlots - 1)];
        if (fits) std::memcpy(buf.data() + done, slot.Data.get(), slot.Size);
        done += slot.Size;
        Free(w, slot);
      }
      if (!fits) {
        Log("TsIP.OutBigPack message too long bid:%u size:%llu", h.PackID,
            static_cast<unsigned long long>(total));
        return;
      }
      // The callback gets a pointer into the shared assembly buffer, which the next complete
      // message overwrites.
      if (mng_.deliver_)
        mng_.deliver_(mng_.target_, w.IP, w.Port, buf.data(), static_cast<Integer>(total));
    } catch (const std::exception& e) {
      Log("TsIP.OutBigPack Error  :%u sid:%u eid:%u size:%u Message:%s", h.PackID, h.FirstSeq,
          h.LastSeq, done, e.what());
    }
  }

  Tv4udpPackMng& mng_;
  Cardinal ip_;
  std::uint64_t last_;
  std::vector<std::unique_ptr<TWindow>> windows_;
};

Tv4udpPackMng::Tv4udpPackMng(TPackDeliverProc deliver, void* target, TMsClock64 clock)
    : deliver_(deliver), target_(target), clock_(clock) {
  last_expiry_ = clock_();
  assembly_.reserve(packudp::kMaxMessage);
}

// The peers must go while stored_ still exists, because each TsIP destructor writes to it; left to
// member destruction, stored_ would end first.
Tv4udpPackMng::~Tv4udpPackMng() { ClearAll(); }

// Makes the same size test as TsIP::Add without changing anything. With 754,000 bytes in the
// window, a 1,000-byte chunk replacing a 900-byte one gives 754,100, within the 754,688 allowed;
// without the subtraction it would be refused.
bool Tv4udpPackMng::CanStore(Cardinal ip, Word port, Cardinal seq, Cardinal first, Cardinal last,
                             Word size) const {
  if (first == last) return true;
  std::size_t window = 0, replaced = 0;
  auto it = peers_.find(ip);
  if (it != peers_.end()) {
    if (const TWindow* w = it->second->Find(port)) {
      window = w->Bytes;
      const TSlot& s = w->Slots[seq & (kSlots - 1)];
      if (s.Data) replaced = s.Size;
    }
  }
  return size > 0 && window - replaced + size <= kWindowBytes &&
         stored_ - replaced + size <= kMaxStoredBytes;
}

// Used is tested because an untouched slot also reads Seq 0 and Tick 0. A chunk is forgotten once
// the one 512 later takes its slot.
bool Tv4udpPackMng::IsDuplicate(Cardinal ip, Word port, Cardinal tick, Cardinal seq) const {
  auto it = peers_.find(ip);
  if (it == peers_.end()) return false;
  const TWindow* w = it->second->Find(port);
  if (!w) return false;
  const TSlot& s = w->Slots[seq & (kSlots - 1)];
  return s.Used && s.Seq == seq && s.Tick == tick;
}

TsIP* Tv4udpPackMng::PeerFor(Cardinal ip, std::uint64_t now) {
  auto it = peers_.find(ip);
  if (it != peers_.end()) return it->second.get();
  if (peers_.size() >= kMaxPeers) {
    // Table full: the address silent longest gives way.
    auto oldest = std::min_element(peers_.begin(), peers_.end(), [](auto& a, auto& b) {
      return a.second->LastActivity() < b.second->LastActivity();
    });
    // Erasing the entry runs the TsIP destructor, which takes the peer's bytes off stored_.
    peers_.erase(oldest);
  }
  auto p = std::make_unique<TsIP>(*this, ip, now);
  TsIP* raw = p.get();
  peers_.emplace(ip, std::move(p));
  return raw;
}

void Tv4udpPackMng::AddPack(Cardinal ip, Word port, const std::uint8_t* buf, Integer size) {
  try {
    packudp::TPackUdpHeader h;
    if (size < 0 || !h.Read(buf, static_cast<std::size_t>(size))) return;
    if (static_cast<std::size_t>(size) != h.Size + 26u || !h.SpanValid()) return;
    const std::uint64_t now = clock_();
    PeerFor(ip, now)->Add(port, h, buf + packudp::kHeaderSize, now);
  } catch (const std::exception& e) {
    Log("Tv4udpPackMng.AddPack Error:%s", e.what());
  }
  // Runs after the chunk is filed, so the sender's activity time is already fresh and this sweep
  // cannot remove it.
  ClearLost();
}

void Tv4udpPackMng::ClearLost() {
  try {
    const std::uint64_t now = clock_();
    if (now - last_expiry_ <= kExpiryEveryMs) return;
    last_expiry_ = now;
    // A peer silent for 19 minutes at one sweep stays until the next, at least five minutes later.
    std::erase_if(peers_, [now](auto& p) { return now - p.second->LastActivity() > kSilentForMs; });
  } catch (const std::exception& e) {
    Log("Tv4udpPackMng.ClearLost Error:%s", e.what());
  }
}

void Tv4udpPackMng::ClearAll() {
  peers_.clear();
  stored_ = 0;
}

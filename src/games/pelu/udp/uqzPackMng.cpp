/*
 * Sorts incoming data fragments into fresh, duplicate and refused, and joins the fragments of
 * longer messages. Store finds or makes the peer and its window, checks the sequence number
 * against the window's bit record, and puts a multi-fragment piece into a slot. OutBigPack then
 * looks whether the message is complete and hands it to the owner. The table holds bare TsIP
 * pointers that FreePeer deletes, while each window lives in its peer's hash and owns pool blocks
 * that FreeWindow must release before the hash drops it.
 */
#include "uqzPackMng.h"

#include <cstring>
#include <string>

#include "clock.h"
#include "net.h"
#include "uMemMng.h"
#include "uqzLog.h"

using namespace lampudp;

// One slot: the header fields of the fragment stored last, and its payload
// copy (only while its message is being put together).
struct TPackMng::TSlot {
  std::uint32_t Seq;
  std::uint32_t Tick;
  std::uint32_t First;
  std::uint32_t Last;
  std::uint16_t Length;
  // Null marks the slot as free; the other fields count only while this is set.
  std::uint8_t* Payload;
};

// Made by zeroing its bytes, so its fields must stay plain ones that need no constructor.
struct TPackMng::TWindow {
  Word Port;
  Cardinal Tick;  // last datagram
  // Record of taken numbers: bit (s mod kRecordSpan) for s in (Hi - span, Hi].
  bool HasHi;
  std::uint32_t Hi;
  // Sender's tick of the datagram that set Hi, kept to tell a restarted sender from a repeat.
  std::uint32_t HiTick;
  std::uint64_t* Taken;  // pool block of kRecordSpan bits
  TSlot Slots[kSlots];
};

class TPackMng::TsIP : public TqzLogObjct {
 public:
  Cardinal IP = 0;
  Cardinal Tick = 0;
  TsMemHash Windows;  // source port -> TWindow copy

  TWindow* Window(Word Port, bool Create, Cardinal Now);
  void FreeWindow(TWindow* W);
  void ClearLost(Cardinal Now);
  void ClearAll();
};

namespace {

constexpr std::size_t kTakenBytes = TPackMng::kRecordSpan / 8;

// The signed difference keeps the order right across the 32-bit wrap: 3 comes after 0xFFFFFFFE
// because the difference is 5.
bool After(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

void Logf(const char* fmt, auto... args) {
  char line[300];
  std::snprintf(line, sizeof line, fmt, args...);
  QzLog(line);
}

bool TestBit(const std::uint64_t* bits, std::uint32_t s) {
  // Number 70000 maps to bit 4464, which is bit 48 of word 69.
  const std::uint32_t i = s % TPackMng::kRecordSpan;
  return (bits[i >> 6] >> (i & 63)) & 1u;
}
void SetBit(std::uint64_t* bits, std::uint32_t s, bool on) {
  const std::uint32_t i = s % TPackMng::kRecordSpan;
  if (on)
    bits[i >> 6] |= std::uint64_t{1} << (i & 63);
  else
    bits[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
}

}  // namespace

// ----- TsIP -----------------------------------------------------------------------

TPackMng::TWindow* TPackMng::TsIP::Window(Word Port, bool Create, Cardinal Now) {
  void* p = nullptr;
  if (Windows.Get(Port, p)) return static_cast<TWindow*>(p);
  if (!Create) return nullptr;
  if (Windows.Count() >= kMaxWindows) {
    Logf("TsIP Window Limit IP:%s Port:%u Count:%d", plat::Ipv4ToText(IP).c_str(), Port,
         Windows.Count());
    return nullptr;
  }
  // The record is allocated before the hash entry, so running out of memory here leaves no window
  // without one.
  auto* taken = static_cast<std::uint64_t*>(PoolGetMem(static_cast<Integer>(kTakenBytes)));
  if (!taken) return nullptr;
  std::memset(taken, 0, kTakenBytes);
  // The window is a zeroed pool copy owned by the hash.
  if (!Windows.Add(Port, nullptr, sizeof(TWindow)) || !Windows.Get(Port, p)) {
    PoolFreeMem(taken);
    return nullptr;
  }
  auto* w = static_cast<TWindow*>(p);
  std::memset(static_cast<void*>(w), 0, sizeof(TWindow));
  w->Port = Port;
  w->Tick = Now;
  w->Taken = taken;
  return w;
}

// Releases what the window points to but not the window itself, whose memory belongs to the hash.
void TPackMng::TsIP::FreeWindow(TWindow* W) {
  for (TSlot& s : W->Slots) {
    PoolFreeMem(s.Payload);
    s.Payload = nullptr;
  }
  PoolFreeMem(W->Taken);
  W->Taken = nullptr;
}

void TPackMng::TsIP::ClearLost(Cardinal Now) {
  TqzHashPair* all = nullptr;
  const Integer n = Windows.GetAll(all);
  for (Integer i = 0; i < n; ++i) {
    auto* w = static_cast<TWindow*>(all[i].Value);
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives 512
    // ms. The blocks are freed before Delete, since w is gone afterwards.
    if (Now - w->Tick > kIdleMs) {
      FreeWindow(w);
      Windows.Delete(all[i].Key);
    }
  }
  TsMemHash::FreeAll(all);
}

void TPackMng::TsIP::ClearAll() {
  TqzHashPair* all = nullptr;
  const Integer n = Windows.GetAll(all);
  for (Integer i = 0; i < n; ++i) FreeWindow(static_cast<TWindow*>(all[i].Value));
  TsMemHash::FreeAll(all);
  Windows.Clear();
}

// ----- TPackMng -------------------------------------------------------------------

TPackMng::TPackMng(TqzPackOut Owner, void* OwnerData) : owner_(Owner), owner_data_(OwnerData) {
  table_.SetName("qzudp_server.packMng.List.");
  join_ = static_cast<std::uint8_t*>(PoolGetMem(kMaxMessage));
}

TPackMng::~TPackMng() {
  ClearAll();
  PoolFreeMem(join_);
}

void TPackMng::FreePeer(TsIP* P) {
  P->ClearAll();
  delete P;
}

TPackMng::TsIP* TPackMng::Peer(TsHash& Table, Cardinal IP, bool Create) {
  void* p = nullptr;
  if (Table.Get(IP, p)) return static_cast<TsIP*>(p);
  if (!Create) return nullptr;
  if (Table.Count() >= kMaxPeers) {
    Logf("TPackMng Peer Limit IP:%s Count:%d", plat::Ipv4ToText(IP).c_str(), Table.Count());
    return nullptr;
  }
  auto* peer = new TsIP;
  peer->IP = IP;
  peer->Tick = plat::GetTickCount();
  peer->Windows.SetName("qzudp_server.packMng.ip.");
  if (!Table.Add(IP, peer)) {
    delete peer;
    return nullptr;
  }
  return peer;
}

TPackMng::TVerdict TPackMng::Store(Cardinal IP, Word Port, const TDataHeader& H,
                                   const std::uint8_t* Payload) {
  const Cardinal now = plat::GetTickCount();
  // Stays Refused when no peer or no window could be had.
  TVerdict verdict = TVerdict::Refused;
  {
    TqzLocked<TsHash> table(table_);
    TsIP* peer = Peer(*table, IP, true);
    TWindow* w = peer ? peer->Window(Port, true, now) : nullptr;
    if (w) {
      peer->Tick = now;
      w->Tick = now;
      // Duplicate: a number at or below the highest one seen, from the same
      // run of the sender (its tick is not newer), that the record holds or
      // that fell off its end.
      bool dup = false;
      if (w->HasHi && !After(H.Seq, w->Hi)) {
        if (After(H.Tick, w->HiTick)) {
          // Numbers start again with a newer tick: the sender was restarted.
          std::memset(w->Taken, 0, kTakenBytes);
          w->HasHi = false;
        } else {
          // With Hi at 100000, number 34464 is 65536 behind and counts as a duplicate unseen;
          // 34465 is still within the record, so its bit decides.
          dup = w->Hi - H.Seq >= kRecordSpan || TestBit(w->Taken, H.Seq);
        }
      }
      if (dup) {
        verdict = TVerdict::Duplicate;
      } else {
        verdict = TVerdict::Fresh;
        if (!w->HasHi || After(H.Seq, w->Hi)) {
          // A first number, or the first after a restart, counts as a jump of the whole span and
          // so starts from an empty record.
          const std::uint32_t step = w->HasHi ? H.Seq - w->Hi : kRecordSpan;
          if (step >= kRecordSpan) {
            std::memset(w->Taken, 0, kTakenBytes);
          } else {
            // Skipped numbers still carry bits from one span earlier. Going from 10 to 14 clears
            // 11, 12 and 13, so that they are taken as fresh if they arrive late.
            for (std::uint32_t s = w->Hi + 1; s != H.Seq; ++s) SetBit(w->Taken, s, false);
          }
          w->HasHi = true;
          w->Hi = H.Seq;
          w->HiTick = H.Tick;
        }
        SetBit(w->Taken, H.Seq, true);
        if (H.Last != H.First) {
          TSlot& slot = w->Slots[H.Seq % kSlots];
          if (slot.Payload) {
            // A fragment of an older message that is still incomplete gives
            // way; its number leaves the record so a repeat is taken again.
            if (slot.Seq != H.Seq && w->Hi - slot.Seq < kRecordSpan) SetBit(w->Taken, slot.Seq, false);
            PoolFreeMem(slot.Payload);
            slot.Payload = nullptr;
          }
          slot.Seq = H.Seq;
          slot.Tick = H.Tick;
          slot.First = H.First;
          slot.Last = H.Last;
          slot.Length = H.Length;
          slot.Payload = static_cast<std::uint8_t*>(PoolGetMem(H.Length));
          if (!slot.Payload) {
            SetBit(w->Taken, H.Seq, false);  // not kept: a repeat may bring it
          } else {
            if (H.Length) std::memcpy(slot.Payload, Payload, H.Length);
            OutBigPack(*peer, *w, H);
          }
        }
      }
    }
    // Runs after the ticks above are renewed, so the window just used is not swept.
    if (now - last_sweep_ > kIdleMs) {
      last_sweep_ = now;
      SweepLocked(*table, now);
    }
  }
  return verdict;
}

// Called after each stored fragment, so whichever arrives last completes the message, in any order
// of arrival. The first pass only checks and adds up; nothing is copied or freed until all pieces
// are there.
void TPackMng::OutBigPack(TsIP& Peer, TWindow& W, const TDataHeader& H) {
  const std::uint32_t n = H.Last - H.First + 1;
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSlot& s = W.Slots[(H.First + i) % kSlots];
    // Fragments 498 to 501 lie in slots 498, 499, 0 and 1. Comparing number and range rejects a
    // slot held by another message, and also ends the loop for a range longer than the slots,
    // where slot First would come round again.
    if (!s.Payload || s.Seq != H.First + i || s.First != H.First || s.Last != H.Last) return;
    total += s.Length;
  }
  // A message that does not fit, or has no join buffer, still has its slots freed below; its
  // numbers stay recorded, so repeats do not start it again.
  const bool fits = total <= static_cast<std::uint32_t>(kMaxMessage) && join_;
  if (!fits)
    Logf("TsIP.OutBigPack Error IP:%s Port:%u Size:%u too big", plat::Ipv4ToText(Peer.IP).c_str(),
         W.Port, total);
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    TSlot& s = W.Slots[(H.First + i) % kSlots];
    if (fits) {
      if (s.Length) std::memcpy(join_ + at, s.Payload, s.Length);
      at += s.Length;
    }
    PoolFreeMem(s.Payload);
    s.Payload = nullptr;
  }
  // join_ serves all peers and is overwritten by the next message, so the callback must use or
  // copy the data before it returns.
  if (fits && owner_) owner_(owner_data_, Peer.IP, W.Port, join_, static_cast<Integer>(at));
}

void TPackMng::SweepLocked(TsHash& Table, Cardinal Now) {
  TqzHashPair* all = nullptr;
  const Integer n = Table.GetAll(all);
  for (Integer i = n - 1; i >= 0; --i) {
    auto* peer = static_cast<TsIP*>(all[i].Value);
    if (Now - peer->Tick > kIdleMs) {
      // Deleting while looping works on the list from GetAll, which is released separately below.
      Table.Delete(all[i].Key);
      FreePeer(peer);
    } else {
      peer->ClearLost(Now);
    }
  }
  TsHash::FreeAll(all);
}

void TPackMng::Sweep() {
  TqzLocked<TsHash> table(table_);
  const Cardinal now = plat::GetTickCount();
  last_sweep_ = now;
  SweepLocked(*table, now);
}

void TPackMng::ClearAll() {
  TqzLocked<TsHash> table(table_);
  TqzHashPair* all = nullptr;
  const Integer n = table->GetAll(all);
  // The table still holds these pointers until Clear; the lock keeps other callers from meeting
  // them in between.
  for (Integer i = 0; i < n; ++i) FreePeer(static_cast<TsIP*>(all[i].Value));
  TsHash::FreeAll(all);
  table->Clear();
}

Integer TPackMng::PeerCount() {
  TqzLocked<TsHash> table(table_);
  return table->Count();
}

Integer TPackMng::WindowCount(Cardinal IP) {
  TqzLocked<TsHash> table(table_);
  // Asks without creating, so a query for an unknown address adds no peer and gives 0.
  TsIP* p = Peer(*table, IP, false);
  return p ? p->Windows.Count() : 0;
}

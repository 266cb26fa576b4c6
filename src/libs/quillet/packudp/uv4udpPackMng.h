// Receiving side of the packet-UDP server: per remote peer a window of the
// last chunks seen (duplicate filter) and the payloads of multi-chunk
// messages until they are complete.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "types.h"

// Called once per complete message: (target, IP, Port, Buf, Size).
using TPackDeliverProc = void(STDCALL*)(void* target, Cardinal ip, Word port, const void* buf,
                                        Integer size);
// 64-bit monotonic millisecond clock.
using TMsClock64 = std::uint64_t (*)();

class TsIP;

class Tv4udpPackMng {
 public:
  // Bounds of what outside peers can make us hold.
  static constexpr std::size_t kMaxPeers = 1024;       // remote IPs
  static constexpr std::size_t kMaxPortsPerPeer = 8;   // windows per IP
  static constexpr std::size_t kMaxStoredBytes = 64u << 20;  // payload copies, all peers
  // Payload copies per window: every slot full with the largest chunk a
  // datagram of 1,500 bytes can carry.
  static constexpr std::uint32_t kWindowBytes = 512u * 1474u;
  static constexpr std::uint64_t kExpiryEveryMs = 300000;
  static constexpr std::uint64_t kSilentForMs = 1200000;

  Tv4udpPackMng(TPackDeliverProc deliver, void* target, TMsClock64 clock);
  ~Tv4udpPackMng();
  Tv4udpPackMng(const Tv4udpPackMng&) = delete;
  Tv4udpPackMng& operator=(const Tv4udpPackMng&) = delete;

  // True when (IP, Port) already recorded a chunk with this Seq and Tick.
  bool IsDuplicate(Cardinal ip, Word port, Cardinal tick, Cardinal seq) const;
  // True when AddPack would keep this chunk's payload (or it needs none);
  // the server acknowledges only what it can keep.
  bool CanStore(Cardinal ip, Word port, Cardinal seq, Cardinal first, Cardinal last,
                Word size) const;
  // Records an unscrambled data datagram of size bytes (already checked to be
  // Size + 26 long with a valid span) and delivers its message when complete.
  void AddPack(Cardinal ip, Word port, const std::uint8_t* buf, Integer size);
  // Forgets every peer with everything it stored.
  void ClearAll();
  // Forgets peers silent for 20 minutes; runs at most every 5 minutes.
  void ClearLost();

  std::size_t PeerCount() const { return peers_.size(); }
  std::size_t StoredBytes() const { return stored_; }

 private:
  friend class TsIP;
  TsIP* PeerFor(Cardinal ip, std::uint64_t now);

  std::unordered_map<Cardinal, std::unique_ptr<TsIP>> peers_;
  std::uint64_t last_expiry_ = 0;
  TPackDeliverProc deliver_;
  void* target_;
  TMsClock64 clock_;
  std::size_t stored_ = 0;            // payload bytes held, all peers
  std::vector<std::uint8_t> assembly_;  // one message being put together
};

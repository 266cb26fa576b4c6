// Receive state of the lamp-wheel layer, per peer address (TsIP) and per
// source port (a receive window): duplicate filtering and reassembly of
// multi-fragment messages. Used on the socket's receive thread only, under
// the peer table's lock (TPackMng holds it around every call).
//
// A window keeps 500 slots (sequence number mod 500) for the fragments of
// messages being put together, and a longer record of the sequence numbers
// already taken (the last 65,536 below the highest one seen), so that a
// fragment repeated after its slot was reused is still known as delivered.
#pragma once

#include <cstdint>

#include "types.h"
#include "uqzThreadSafe.h"
#include "uqzudpWire.h"

// Receives each whole message: (Data, IP, Port, Buf, Size).
using TqzPackOut = void (*)(void* Data, Cardinal IP, Word Port, const void* Buf, Integer Size);

class TPackMng : public TqzLogObjct {
 public:
  // Peers and windows per peer kept at most; a datagram that would need
  // one more is dropped with a log line.
  static constexpr Integer kMaxPeers = 64;
  static constexpr Integer kMaxWindows = 16;
  // Silence after which a peer or window is forgotten, and the sweep period.
  static constexpr Cardinal kIdleMs = 120000;
  // Sequence numbers below the highest seen that the record remembers.
  static constexpr std::uint32_t kRecordSpan = 65536;

  enum class TVerdict {
    Fresh,      // take it
    Duplicate,  // seen before
    Refused,    // no room for its peer or window (logged)
  };

  TPackMng(TqzPackOut Owner, void* OwnerData);
  ~TPackMng() override;

  // Decides on one data fragment (its header already checked) and, when it
  // is fresh, records it: a one-fragment message is then the caller's to
  // deliver; a fragment of a longer message is kept, and the whole message
  // goes to the owner callback (under the peer lock) once complete.
  TVerdict Store(Cardinal IP, Word Port, const lampudp::TDataHeader& H, const std::uint8_t* Payload);

  // Forgets every peer and window (the layer closes or goes).
  void ClearAll();
  // Runs the sweep now (also run from Store every kIdleMs).
  void Sweep();

  Integer PeerCount();
  Integer WindowCount(Cardinal IP);

 private:
  struct TSlot;
  struct TWindow;
  class TsIP;

  TsIP* Peer(TsHash& Table, Cardinal IP, bool Create);
  void SweepLocked(TsHash& Table, Cardinal Now);
  void OutBigPack(TsIP& Peer, TWindow& W, const lampudp::TDataHeader& H);
  static void FreePeer(TsIP* P);

  TThreadSafesHash table_;  // IP -> TsIP*
  TqzPackOut owner_;
  void* owner_data_;
  Cardinal last_sweep_ = 0;
  std::uint8_t* join_ = nullptr;  // reassembly buffer, kMaxMessage bytes
};

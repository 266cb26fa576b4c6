// Reliable packet layer over UDP: messages are cut into chunks of at most
// 900 bytes, scrambled, sent, resent by a work thread until acknowledged,
// and on the receiving side acknowledged, filtered for duplicates,
// reassembled and handed to the owner's callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

#include "log.h"
#include "uPackUdpWire.h"
#include "uQuillet_Intf.h"
#include "uv4udpPackMng.h"

class TBufferEncKey;

// Guard value that OpenEx callers pass to prove they know the library.
constexpr Cardinal PackUdpOpenExGuard = 0x5A17C0DEu;

class Tv4PackUdpServer : public TIntfImpl<Iv4PackUdpServer> {
 public:
  // Records waiting beyond which chunks are dropped after their sixth try.
  static constexpr std::size_t kOverload = 4000;
  static constexpr Word kStatsPort = 18003;
  static constexpr Word kLogPort = 18001;
  // Chunks after the oldest unacknowledged one that may be out towards one
  // destination: the receiver keeps the last few hundred chunks per sender
  // (300 in the platform's servers), and a chunk further ahead would
  // overwrite one of a message still being put together.
  static constexpr std::uint32_t kSendWindow = 256;
  // Chunks that may wait for acknowledgement towards one destination and
  // in all (about a kilobyte each). An honest peer acknowledges within a
  // round trip and keeps a few messages waiting; a peer that never does
  // fills neither, and once a cap is reached SendPack refuses (logged at a
  // bounded rate) until chunks are acknowledged or run out of tries.
  static constexpr std::size_t kMaxWaitingPerDestination = 1024;
  static constexpr std::size_t kMaxWaiting = 65536;

  // Threaded: the server runs its own work thread (what the factory hands
  // out) from its first reference to its last, so the thread never sees an
  // object not yet built or partly torn down, whatever class derives from
  // this one. Manual: no thread; the owner calls WorkPass (tests,
  // benchmarks).
  enum class TWorkMode { Threaded, Manual };

  explicit Tv4PackUdpServer(TWorkMode mode = TWorkMode::Threaded);
  ~Tv4PackUdpServer() override;

  // The first reference starts the work thread, the last one stops it
  // before any destructor runs.
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  // Iv4PackUdpServer
  Word GetPort() override;
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnPack(TOnUdpRead Callback, void* Data) override;
  void GetOnPack(TOnUdpRead& Callback, void*& Data) override;
  Boolean GetBusy() override;
  void SetBusy(Boolean Value) override;
  void OpenEx(Cardinal Guard, Integer ResendIntervalMs, Integer Reserved, Integer PassBudget,
              Integer Stored) override;
  void Open(Integer ResendIntervalMs) override;
  void SetRemote(Cardinal IP, Word Port) override;
  void SendRaw(Cardinal IP, Word Port, const void* Buf, Integer Size) override;
  void SendPack(Cardinal IP, Word Port, const void* Buf, Integer Size, Integer AckTries) override;

  // Open on a transport of the caller's choosing (tests, benchmarks, other
  // transports); the same as Open otherwise, without clamping.
  void OpenOn(TIntf<Iv4BaseudpServer> Transport, Integer ResendIntervalMs, Integer PassBudget);

  // Counters of the current statistics period (for tests and owners).
  packudp::TPackUdpStats StatsSnapshot() const;
  // Chunks waiting for an acknowledgement.
  std::size_t PendingCount() const;
  // The caps above, for owners that need others (0 keeps a cap as it is).
  void SetSendLimits(std::size_t PerDestination, std::size_t Total);
  // Chunks SendPack refused at the caps since creation.
  std::uint64_t RefusedChunks() const;

  // One resend pass, as the work thread runs it (benchmarks time it).
  // Returns true when it stopped at its budget with more to send.
  bool ResendPass();
  // One whole work-thread pass: statistics, resends, DoIdle. True when
  // more is due at once.
  bool WorkPass();

 protected:
  // Hands a complete message to the callback. Runs on the receive thread.
  virtual void ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // Called once per work-thread pass; nothing here.
  virtual void DoIdle() {}
  // Stops the work thread and waits for it to end. Safe to call again and
  // when no thread runs. Called from a hook on the work thread itself (the
  // last reference dropped there), it lets the thread go without waiting:
  // the thread ends when the hook returns and touches the object no more.
  // The destructors of this library's classes call it first, for an
  // object that ends other than through its last Release.
  void StopWork();

 private:
  struct TResendRecord {
    std::uint8_t Data[packudp::kDataRoom];  // unscrambled datagram
    Cardinal IP = 0;
    Word Port = 0;
    std::uint32_t Len = 0;
    std::uint64_t Due = 0;  // 64-bit ms: never stalls at the 32-bit wrap
    std::int16_t MaxTries = 0;
    std::int16_t Tries = 0;
  };
  struct TDue {
    std::uint64_t Due;
    std::uint32_t Seq;
    bool operator>(const TDue& o) const { return Due > o.Due; }
  };
  struct TOutgoing {
    std::uint8_t Data[packudp::kDataRoom];
    Cardinal IP;
    Word Port;
    std::uint32_t Len;
  };

  static void STDCALL OnTransportRead(void* Data, Cardinal IP, Word Port, const void* Buf,
                                      Integer Size);
  static void STDCALL OnReassembled(void* Target, Cardinal IP, Word Port, const void* Buf,
                                    Integer Size);
  void Attach(TIntf<Iv4BaseudpServer> t);
  void Receive(Cardinal IP, Word Port, const void* Buf, Integer Size);
  void DoPack(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size);
  void DoAck(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size);
  bool RealSend(Cardinal IP, Word Port, const std::uint8_t* Buf, std::uint32_t Len);
  void ServerLog(const char* text);
  void StatsStep();
  void StartWork();
  // let_go: set when the thread was let go by StopWork on itself.
  void WorkLoop(const std::atomic<bool>& let_go);
  void Wake();

  // The transport is set once by Open/OpenEx and lives until destruction.
  TIntf<Iv4BaseudpServer> transport_;
  std::atomic<Iv4BaseudpServer*> transport_ptr_{nullptr};
  std::mutex open_mu_;

  Tv4udpPackMng reassembly_;
  const TBufferEncKey& key_;
  std::vector<std::uint8_t> rx_;  // receive thread's working copy

  std::atomic<std::uint32_t> pack_id_{0};
  std::atomic<std::uint32_t> seq_{0};

  mutable std::mutex cb_mu_;
  TOnUdpRead on_pack_ = nullptr;
  void* on_pack_data_ = nullptr;

  std::atomic<std::uint64_t> remote_{0};  // IP in the low 32 bits, port above
  std::atomic<Integer> interval_{200};
  std::atomic<Integer> budget_{15};
  Integer stored_a_ = 0, stored_b_ = 0;
  std::atomic<bool> busy_{false};

  // Per destination: chunks not sent yet and chunks out, both in Seq order.
  struct TDest {
    std::deque<std::uint32_t> Fresh;
    std::deque<std::uint32_t> Flight;
  };
  static std::uint64_t DestKey(Cardinal ip, Word port) {
    return static_cast<std::uint64_t>(ip) | (static_cast<std::uint64_t>(port) << 32);
  }
  // Next due entry of the queue, skipping acknowledged ones; nullptr if none.
  const TDue* PeekDue();

  // Resend table, the due-ordered queue of chunks sent at least once, and
  // the destinations' chunks; one lock for all.
  mutable std::mutex mu_;
  std::unordered_map<std::uint32_t, TResendRecord> table_;
  std::priority_queue<TDue, std::vector<TDue>, std::greater<TDue>> queue_;
  std::unordered_map<std::uint64_t, TDest> dests_;
  // Chunks in the table per destination.
  std::unordered_map<std::uint64_t, std::uint32_t> waiting_;
  std::size_t max_waiting_dest_ = kMaxWaitingPerDestination;
  std::size_t max_waiting_ = kMaxWaiting;
  std::uint64_t refused_chunks_ = 0;
  plat::LogThrottle refused_log_{10, 10000};
  // Takes a record out of the table (under mu_).
  void EraseRecord(std::unordered_map<std::uint32_t, TResendRecord>::iterator it);
  std::atomic<bool> window_full_{false};  // fresh chunks wait for acks
  std::vector<TOutgoing> batch_;  // work thread: datagrams of one pass

  // Statistics of the current period.
  std::atomic<std::int32_t> st_received_{0}, st_unknown_{0}, st_accepted_{0}, st_acks_{0},
      st_sent_{0}, st_queued_{0}, st_resends_{0}, st_max_tries_{0}, st_max_pending_{0};
  std::atomic<std::int32_t> pending_{0};
  std::uint64_t last_stats_ = 0;

  // Work thread and its wake-up.
  std::mutex wake_mu_;
  std::condition_variable wake_cv_;
  bool wake_ = false;
  bool stop_ = false;
  bool pacing_ = false;  // between two full passes: do not wake early
  const bool threaded_;
  std::thread worker_;
  // Shared with the work thread, which may outlive the object when let go.
  std::shared_ptr<std::atomic<bool>> let_go_ = std::make_shared<std::atomic<bool>>(false);
};

// Factory export of the library.
extern "C" __attribute__((visibility("default"))) void __Get_PackUdp_Server_Class(
    Iv4PackUdpServer** out);

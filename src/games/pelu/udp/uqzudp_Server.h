// Reliable message layer of the lamp-wheel client over one UDP socket of
// the outside socket library: messages of up to 102,400 bytes are cut into
// fragments of at most 1,200 bytes, each datagram scrambled with a fresh key
// byte; reliable fragments are sent again every resend interval until
// acknowledged or out of tries; received fragments are acknowledged,
// filtered for duplicates, put together and handed, one whole message per
// call, to the message callback.
//
// Threads: the caller's (Init, SetOnPack, SetActive, SendPack, destruction),
// the socket's receive thread (DoRecv, the handlers and the message
// callback, which for a reassembled message runs under the peer table's
// lock and so must not call back into the receive side) and the work thread
// (statistics and the resend pass), which the endpoint owns. Destruction
// stops and joins the work thread, closes the socket (no callback runs after
// that) and only then frees the peer state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "intf.h"
#include "types.h"
#include "uPollex_Intf.h"
#include "uSimpleEnc.h"
#include "uqzPackMng.h"
#include "uqzThreadSafe.h"
#include "uqzudpWire.h"

class TqzudpServer {
 public:
  // Local monitors of the log lines and of the statistics block.
  static constexpr Word kLogPort = 18001;
  static constexpr Word kStatsPort = 18003;
  static constexpr Cardinal kStatsPeriodMs = 3000;
  // Resend interval until Init says otherwise (the game passes 200).
  static constexpr Integer kDefaultInterval = 500;
  // Entries one resend pass handles beyond the first.
  static constexpr Integer kPassBudget = 15;
  // Reliable fragments without acknowledgement let out to one destination
  // at a time; later ones wait and go out as acknowledgements come in, so a
  // burst does not flood the receiver's socket buffer (64 datagrams of at
  // most 1,226 bytes stay well inside a default one). Nor may a fragment go
  // out 500 or more numbers after the first fragment of the oldest message
  // with an unacknowledged fragment: its receive slot (sequence number mod
  // 500) could still hold a fragment of a message being put together. The
  // oldest message goes whole even when it has more fragments than the
  // window.
  static constexpr std::uint32_t kSendWindow = 64;
  static constexpr std::uint32_t kMaxFragments =
      (lampudp::kMaxMessage + lampudp::kFragment - 1) / lampudp::kFragment;
  static_assert(kSendWindow <= lampudp::kSlots && kMaxFragments <= lampudp::kSlots);

  // Threaded: the endpoint runs its work thread from creation. Manual: no
  // thread; the owner calls WorkPass (tests on the virtual clock, benchmarks).
  enum class TWorkMode { Threaded, Manual };

  using TOnPack = void (*)(void* Data, Cardinal IP, Word Port, const void* Buf, Integer Size);

  explicit TqzudpServer(TWorkMode Mode = TWorkMode::Threaded);
  virtual ~TqzudpServer();
  TqzudpServer(const TqzudpServer&) = delete;
  TqzudpServer& operator=(const TqzudpServer&) = delete;

  // Nothing when a socket exists. Otherwise the resend interval (when above
  // 0) and a socket from the outside library, closed, with DoRecv as its
  // receive callback.
  void Init(Integer ResendInterval);
  // The same on a socket of the caller's choosing (in-memory pairs in tests).
  void InitOn(TIntf<IBaseudpServer2> Socket, Integer ResendInterval);

  void SetOnPack(TOnPack Callback, void* Data);
  // Raises "qzudp7 Not Inited" without a socket; opens (on a port the
  // system chooses) or closes it when its state differs from Value.
  void SetActive(bool Value);
  // One message; Tries above 1 makes every fragment reliable with at most
  // Tries transmissions, otherwise each goes once at once without asking
  // for an acknowledgement. Nothing without a socket; a message above
  // 102,400 bytes is refused with a log line.
  void SendPack(Cardinal IP, Word Port, const void* Buf, Integer Size, Integer Tries);
  Word GetPort();
  bool GetActive();

  // One pass of the work thread: statistics, resend pass, DoThreadLoop.
  void WorkPass();
  // Counters of the current statistics period.
  lampudp::TStatsBlock StatsSnapshot() const;
  // Reliable fragments waiting in the send list.
  Integer SendListCount();
  // Where the numbering continues (tests start it near the wrap).
  void SetLastNumbers(std::uint32_t MessageId, std::uint32_t Seq) {
    last_msg_id_.store(MessageId);
    last_seq_.store(Seq);
  }
  // The receive state (tests look at its peers and windows).
  TPackMng& PackMng() { return packs_; }

  // One log line to the local monitor through the endpoint's socket: the
  // local time "yy-mm-dd hh:mm:ss", a blank, then Text.
  void Log(std::string_view Text);

 protected:
  // Hands a whole message to the callback; what the callback raises is
  // swallowed. Runs on the receive thread.
  virtual void DoPack(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // Called once on every pass of the work thread; nothing here.
  virtual void DoThreadLoop() {}

 private:
  // A reliable fragment kept until acknowledged and due, or out of tries:
  // the whole datagram in clear (key byte 0; every transmission scrambles a
  // copy).
  struct TSendRecord {
    std::uint8_t Data[lampudp::kDataRoom];
    Cardinal IP;
    Word Port;
    std::uint32_t Size;
    Cardinal Due;
    std::int16_t MaxTries;
    std::int16_t Tries;
    std::uint8_t Acked;
    std::uint8_t LetOut;  // taken into the resend queue through the window
  };
  // The reliable fragments of one destination: those waiting for the window
  // and those let out whose acknowledgement is still open (with the first
  // number of their message).
  struct TFlight {
    std::uint32_t Seq;
    std::uint32_t First;
  };
  struct TFlow {
    std::deque<std::uint32_t> Waiting;
    std::deque<TFlight> Flight;
  };
  struct TPassResult {
    bool Busy = false;        // a due entry may wait further on in the queue
    bool HasWaiting = false;  // entries left that are not due yet
  };

  static void OnRead(void* Data, IBaseudpServer2* Sender, Cardinal IP, Word Port, void* Buf,
                     Integer Size);
  static void OnJoined(void* Data, Cardinal IP, Word Port, const void* Buf, Integer Size);
  void DoRecv(Cardinal IP, Word Port, std::uint8_t* Buf, Integer Size);
  void DoDataPack(Cardinal IP, Word Port, std::uint8_t* Buf, Integer Size);
  void DoAckPack(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size);
  bool RealSend(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size);
  void SendFragment(Cardinal IP, Word Port, const lampudp::TDataHeader& H,
                    const std::uint8_t* Payload, Integer Tries);
  TPassResult DoSend();
  // Moves the waiting fragments that fit their destination's window onto the
  // end of the resend queue (whose lock the caller holds); true when any.
  bool LetOut(TsQueue& Queue);
  TPassResult Pass();  // statistics, resend pass, DoThreadLoop
  // Milliseconds until the next reliable fragment falls due (0: now);
  // -1 when none waits.
  std::int64_t NextDueIn();
  void SendStats();
  void Execute();
  void Wake();
  void LogFmt(const char* Fmt, ...) __attribute__((format(printf, 2, 3)));

  TSimpleEnc enc_;
  TPackMng packs_;
  TThreadSafeQueue queue_;       // sequence numbers to send or resend
  TThreadSafesMemHash sendlist_; // sequence number -> TSendRecord
  // Per destination (IP << 16 | port); lock order: queue, flows, send list.
  std::mutex flow_mu_;
  std::unordered_map<std::uint64_t, TFlow> flows_;
  std::atomic<bool> window_full_{false};  // a fragment waits for an acknowledgement
  // Queue entries taken since the last due one (under the queue's lock).
  Integer idle_run_ = 0;

  // Set once by Init, released only by destruction.
  std::mutex init_mu_;
  TIntf<IBaseudpServer2> socket_;
  std::atomic<IBaseudpServer2*> sock_{nullptr};

  std::atomic<Integer> interval_{kDefaultInterval};
  std::atomic<Integer> budget_{kPassBudget};
  std::atomic<std::uint32_t> last_msg_id_{0};
  std::atomic<std::uint32_t> last_seq_{0};

  std::mutex cb_mu_;
  TOnPack on_pack_ = nullptr;
  void* on_pack_data_ = nullptr;

  // Statistics of the current period.
  std::atomic<std::int32_t> st_received_{0}, st_other_{0}, st_accepted_{0}, st_acks_{0},
      st_sent_{0}, st_queued_{0}, st_resends_{0}, st_max_tries_{0}, st_max_pending_{0};
  std::atomic<std::int32_t> pending_{0};
  Cardinal last_stats_ = 0;

  // Work thread and its wake-up.
  std::mutex wake_mu_;
  std::condition_variable wake_cv_;
  bool wake_ = false;
  bool stop_ = false;
  std::thread worker_;
};

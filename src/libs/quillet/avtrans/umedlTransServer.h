// Relay of the audio/video transport: takes the packets of one configured
// sender, keeps the last 400, fans each new one out to every logged-in
// receiver (and to upstream relays), asks the sender again for gaps,
// answers receivers' loss requests and replays the current group of
// pictures to a receiver that has just logged in. Once a second it sends a
// statistics block to the local monitor on 127.0.0.1:18002.
//
// It has no thread of its own: everything runs on the transport's receive
// thread when a datagram arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "net.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "umedlPackMng.h"

namespace medl {

// Statistics block (TmedlTransStats), 62 bytes little-endian.
struct TmedlTransStats {
  Word LocalPort = 0;
  Cardinal SenderUserID = 0;
  Cardinal Receivers = 0;
  Cardinal DatagramsReceived = 0;
  Cardinal DatagramsSent = 0;
  Cardinal DataBytes = 0;
  Cardinal DataPackets = 0;
  Cardinal NacksSent = 0;
  Cardinal ResentReceived = 0;
  Cardinal NacksAnswered = 0;
  Cardinal Tick = 0;
  Cardinal ForwardMicros = 0;
  Cardinal StoreMicros = 0;
  Cardinal TotalMicros = 0;
};
constexpr int kStatsSize = 62;
void WriteStats(Byte (&out)[kStatsSize], const TmedlTransStats& s);
[[nodiscard]] bool ParseStats(const void* buf, std::size_t len, TmedlTransStats& s);

}  // namespace medl

class TmedlTrans_Server final : public TIntfImpl<ImedlTrans_Server> {
 public:
  static constexpr Cardinal kRingSlots = 400;
  static constexpr Cardinal kReceiverTimeoutMs = 90001;
  static constexpr Cardinal kHousekeepingMs = 100;
  static constexpr Cardinal kStatsIntervalMs = 1000;
  static constexpr Cardinal kNackIntervalMs = 200;
  static constexpr int kMaxNackTries = 3;
  static constexpr int kGapLookBack = 5;
  static constexpr Word kStatsPort = 18002;
  static constexpr std::size_t kDefaultMaxReceivers = 4096;
  // Group replays per source address: a burst of this many, then one more
  // every kReplayRefillMs.
  static constexpr int kReplayBurst = 4;
  static constexpr Cardinal kReplayRefillMs = 500;

  TmedlTrans_Server();
  ~TmedlTrans_Server() override;

  Word GetPort() override;
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetSenderUserID(Cardinal UserID) override;
  Cardinal GetSenderUserID() override { return sender_id_; }
  void Start(Word Port, Integer Value, Integer Value2, Byte RelayFlag, Cardinal RelayIP,
             Word RelayPort, const TAvRelays& Relays) override;
  void SetControlAddress(Cardinal IP, Word Port) override;

  // Most receivers registered at once; logins beyond it are refused.
  void SetMaxReceivers(std::size_t n);
  std::size_t ReceiverCount();
  // Where the statistics block goes (the local monitor by default; IP 0
  // sends none).
  void SetStatsTarget(Cardinal IP, Word Port);

 private:
  friend struct TmedlTransProbe;  // fuzzing hands datagrams in directly
  struct Receiver {
    Cardinal UserID;
    Cardinal IP;
    Word Port;
    Cardinal LastHeard;
  };
  struct LossRecord {
    Cardinal Seq;
    Cardinal SenderTick;
    Integer Tries;
    Cardinal Due;
  };
  struct ReplayBucket {
    int tokens;
    Cardinal refilled;
  };

  static void DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size);
  void OnRead(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnLogin(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnLeave(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnData(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnRelayData(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnNack(Cardinal ip, Word port, const Byte* buf, Integer size);
  void OnSetSender(Cardinal ip, Word port, const Byte* buf, Integer size);
  bool FromRelay(Cardinal ip, Word port) const;
  // Sends pkt to every receiver but its own sender, then drops receivers
  // silent too long; from_relay picks the time-out log line.
  void ForwardToReceivers(const Byte* pkt, int len, Cardinal user_id, bool from_relay);
  void StoreResent(Byte* pkt, int len);
  bool AllowReplay(Cardinal ip, Cardinal now);
  void Replay(Cardinal ip, Word port);
  void Housekeeping();
  void RemoveReceiver(Cardinal user_id);
  void SendTo(Cardinal ip, Word port, const void* buf, int len);
  void ChangeSender(Cardinal user_id, const char* log_format);

  TIntf<Iv4BaseudpServer> transport_;
  // The same endpoint seen as the library's own class, for sending one
  // packet to all receivers in a few system calls.
  class Tv4QnUdpServerBase* batch_ = nullptr;
  std::vector<plat::UdpTarget> fanout_;  // reused by every forward
  // Taken for each datagram and by the owner's calls that touch the ring,
  // the loss lists or the settings, so SetSenderUserID never meets a packet
  // half stored.
  std::mutex lock_;
  medl::TmedlPackMng ring_{kRingSlots};
  std::vector<LossRecord> loss_;
  std::vector<LossRecord> loss2_;  // second list of the same form, only cleared
  // Receivers: records in a vector walked whole by the fan-out, with an
  // index by user id.
  std::vector<Receiver> receivers_;
  std::unordered_map<Cardinal, std::size_t> receiver_index_;
  std::size_t max_receivers_ = kDefaultMaxReceivers;
  std::unordered_map<Cardinal, ReplayBucket> replay_buckets_;
  Integer value_ = 3, value2_ = 3;
  std::atomic<Cardinal> sender_id_{0};
  Cardinal sender_ip_ = 0;
  Word sender_port_ = 0;
  Cardinal last_stats_ = 0;
  Cardinal last_housekeeping_ = 0;
  Byte relay_flag_ = 0;
  Cardinal relay_ip_ = 0;
  Word relay_port_ = 0;
  TAvRelays relays_{};
  Cardinal control_ip_ = 0;
  Word control_port_ = 0;
  Cardinal stats_ip_ = 0;
  Word stats_port_ = kStatsPort;
  std::atomic<Word> local_port_{0};
  // Counts of the current period.
  std::atomic<Cardinal> datagrams_received_{0}, datagrams_sent_{0}, data_bytes_{0},
      data_packets_{0}, nacks_sent_{0}, resent_received_{0}, nacks_answered_{0};
  std::atomic<Cardinal> forward_micros_{0}, store_micros_{0};
};

extern "C" __attribute__((visibility("default"))) void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

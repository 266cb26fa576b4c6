// Sender and receiver of the audio/video packet transport.
//
// The sender pushes every coded frame as one numbered datagram to its relay
// and answers the relay's loss requests from a ring of its last 200 packets.
// The receiver logs in at the relay, delivers every data packet of the
// chosen sender to its callback, and asks the relay again for packets that
// a gap in the numbering shows missing: at once, then every 200 ms, five
// times at most.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "types.h"
#include "uQuillet_Intf.h"
#include "umedlPackMng.h"

class TmedlTrans_Sender final : public TIntfImpl<ImedlTrans_Sender> {
 public:
  static constexpr Cardinal kRingSlots = 200;

  TmedlTrans_Sender();
  ~TmedlTrans_Sender() override;

  void SetUserID(Cardinal UserID) override { user_id_ = UserID; }
  Cardinal GetUserID() override { return user_id_; }
  // Packets resent from the ring in the last full second.
  Integer GetResendRate() override { return last_resends_; }
  void Start() override;
  void Stop() override;
  void SetTarget(Cardinal Channel, Cardinal IP, Word Port) override;
  void Send(Byte FrameKind, const void* Data, Integer Len) override;

  // The transport's local port (where loss requests come in).
  Word LocalPort();
  // Packets and bytes sent in the last full second.
  Integer GetSendRate() const { return last_packets_; }
  Integer GetByteRate() const { return last_bytes_; }

 private:
  static void DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size);
  void OnRead(Cardinal ip, Word port, const Byte* buf, Integer size);
  void RollCounters();

  TIntf<Iv4BaseudpServer> transport_;
  std::mutex ring_lock_;  // Send on the caller's thread, answers on the transport's
  medl::TmedlPackMng ring_{kRingSlots};
  std::atomic<Cardinal> user_id_{0};
  std::atomic<bool> enabled_{false};
  std::atomic<Cardinal> channel_{0};
  std::atomic<Cardinal> relay_ip_{0};
  std::atomic<Word> relay_port_{0};
  std::atomic<Cardinal> counter_{0};
  std::atomic<Integer> packets_{0}, bytes_{0}, resends_{0};
  std::atomic<Integer> last_packets_{0}, last_bytes_{0}, last_resends_{0};
  std::atomic<Cardinal> last_roll_{0};
};

class TmedlTrans_Recv final : public TIntfImpl<ImedlTrans_Recv> {
 public:
  static constexpr Cardinal kRingSlots = 400;
  static constexpr int kMaxNackTries = 4;        // tries beyond this end the record
  static constexpr Cardinal kNackIntervalMs = 200;
  static constexpr Cardinal kKeepAliveMs = 3000;

  TmedlTrans_Recv();
  ~TmedlTrans_Recv() override;

  void SetUserID(Cardinal UserID) override { user_id_ = UserID; }
  Cardinal GetUserID() override { return user_id_; }
  Cardinal GetSenderUserID() override { return sender_id_; }
  void SetSenderUserID(Cardinal UserID) override;
  void SetOnPack(TOnAvPack Callback, void* Data) override;
  void GetOnPack(TOnAvPack& Callback, void*& Data) override;
  void SetTarget(Cardinal Channel, Cardinal IP, Word Port) override;
  void Start() override;
  void Stop() override;

  Word LocalPort();
  // Loss requests sent so far (for monitoring).
  Integer NacksSent() const { return nacks_sent_; }

 private:
  friend struct TmedlTransProbe;  // fuzzing hands datagrams in directly
  struct LossRecord {
    Cardinal seq;
    Cardinal due;
    Integer tries;
  };

  static void DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size);
  void OnRead(Cardinal ip, Word port, const Byte* buf, Integer size);
  void SendControl(Byte kind);
  void ThreadLoop();
  // One pass over the loss list; returns the milliseconds until the next
  // thing is due.
  Cardinal LoopStep();

  TIntf<Iv4BaseudpServer> transport_;
  std::thread thread_;
  bool terminated_ = false;           // under loss_lock_
  bool pending_ = false;              // under loss_lock_: something to look at now
  std::mutex ring_lock_;              // written by the transport thread, tested by the work thread
  medl::TmedlPackMng ring_{kRingSlots};
  std::mutex loss_lock_;
  std::condition_variable wake_;
  std::vector<LossRecord> loss_;      // under loss_lock_
  Cardinal last_keep_alive_ = 0;      // under loss_lock_
  std::mutex callback_lock_;
  TOnAvPack callback_ = nullptr;
  void* callback_data_ = nullptr;
  std::atomic<bool> active_{false};
  // Transport thread only, except SetSenderUserID's reset flag.
  Cardinal first_seq_ = 0;
  bool have_first_ = false;
  std::atomic<bool> forget_first_{false};
  std::atomic<Cardinal> sender_id_{0};
  std::atomic<Cardinal> user_id_{0};
  std::atomic<Cardinal> channel_{0};
  std::atomic<Cardinal> relay_ip_{0};
  std::atomic<Word> relay_port_{0};
  std::atomic<Integer> nacks_sent_{0};
};

extern "C" __attribute__((visibility("default"))) void __Get_avTrans_Sender_Class(ImedlTrans_Sender** Intf);
extern "C" __attribute__((visibility("default"))) void __Get_avTrans_Recv_Class(ImedlTrans_Recv** Intf);

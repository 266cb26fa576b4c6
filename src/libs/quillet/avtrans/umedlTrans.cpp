/*
 * Carries audio/video packets from a sender to a relay and from a relay to a receiver, asking
 * again for lost ones. The sender numbers each packet, sends it and keeps a copy in its ring, from
 * which OnRead answers loss requests. The receiver's OnRead stores packets, hands them on and
 * notes gaps in loss_; its work thread turns those notes into loss requests and sends keep-alive
 * logins. SetTarget must come before the receiver's Start, which does nothing without a relay
 * address. ring_lock_ may be taken while loss_lock_ is held, not the other way round.
 */
#include "umedlTrans.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "clock.h"
#include "net.h"
#include "qnUdpServerC.h"
#include "udpText.h"
#include "uv4Factory.h"
#include "uv4idudpServer.h"

using medl::TmedlTransHeader;

// ===== Sender ===============================================================

TmedlTrans_Sender::TmedlTrans_Sender() {
  Iv4BaseudpServer* t = nullptr;
  __Get_id_udp_Server(&t);
  transport_ = TIntf<Iv4BaseudpServer>::Adopt(t);
  if (!transport_) throw std::runtime_error("no transport");
  // Set before the transport opens, because OnRead can run from then on and RollCounters reads it.
  last_roll_ = plat::GetTickCount();
  transport_->SetOnRead(&DoUdpRead, this);
  transport_->SetPort(0);
  transport_->SetActive(true);
}

TmedlTrans_Sender::~TmedlTrans_Sender() {
  // The transport's thread ends before the ring goes.
  transport_->SetActive(false);
  transport_->SetOnRead(nullptr, nullptr);
}

Word TmedlTrans_Sender::LocalPort() { return transport_->GetPort(); }

// counter_ is not reset, so a restarted stream goes on with fresh numbers and its packets are not
// taken for older ones still held in a ring.
void TmedlTrans_Sender::Start() {
  {
    std::lock_guard lock(ring_lock_);
    ring_.Clear();
  }
  packets_ = bytes_ = resends_ = 0;
  last_packets_ = last_bytes_ = last_resends_ = 0;
  last_roll_ = plat::GetTickCount();
  enabled_ = true;
}

void TmedlTrans_Sender::Stop() {
  enabled_ = false;
  std::lock_guard lock(ring_lock_);
  ring_.Clear();
}

void TmedlTrans_Sender::SetTarget(Cardinal Channel, Cardinal IP, Word Port) {
  channel_ = Channel;
  relay_ip_ = IP;
  relay_port_ = Port;
}

void TmedlTrans_Sender::Send(Byte FrameKind, const void* Data, Integer Len) {
  if (!enabled_) return;
  // The number is used up even by a frame refused below, so the relay
  // sees a gap rather than a reused number.
  const Cardinal seq = ++counter_;
  if (Len < 0 || Len > medl::kMaxData || (Len > 0 && !Data)) return;
  try {
    TmedlTransHeader h;
    h.Kind = medl::kKindData;
    h.Channel = channel_;
    h.Seq = seq;
    h.Resent = 0;
    h.UserID = user_id_;
    h.Tick = plat::GetTickCount();
    h.FrameKind = FrameKind;
    h.Replay = 0;
    h.Size = static_cast<Word>(Len);
    Byte pkt[medl::kMaxPacket];
    const int len = medl::WriteData(pkt, h, Data);
    transport_->Send(relay_ip_, relay_port_, pkt, len);
    packets_.fetch_add(1, std::memory_order_relaxed);
    bytes_.fetch_add(len, std::memory_order_relaxed);
    // The packet went out with Resent 0; only the stored copy is marked, so OnRead can later send
    // it without changing it.
    pkt[medl::kOffResent] = 1;
    {
      std::lock_guard lock(ring_lock_);
      ring_.Store(pkt, len);
    }
    RollCounters();
  } catch (const std::exception&) {
    udptext::Log("TmedlTrans_Sender._Send Error %d", Len);
  }
}

// Moves the running counts into the last_ values once at least a second has passed. It runs only
// from Send and OnRead, so after a quiet spell one period can span far longer.
void TmedlTrans_Sender::RollCounters() {
  const Cardinal now = plat::GetTickCount();
  Cardinal last = last_roll_.load();
  // The unsigned difference holds when the tick count wraps: last 0xFFFFFF00 and now 0x400 give
  // 1,280 ms.
  if (now - last < 1000) return;
  if (!last_roll_.compare_exchange_strong(last, now)) return;  // the other thread rolled
  // Exchange reads and resets in one step, so a packet counted by another thread meanwhile falls
  // into the next period and is not lost.
  last_packets_ = packets_.exchange(0);
  last_bytes_ = bytes_.exchange(0);
  last_resends_ = resends_.exchange(0);
}

void TmedlTrans_Sender::DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size) {
  try {
    static_cast<TmedlTrans_Sender*>(self)->OnRead(IP, Port, static_cast<const Byte*>(Buf), Size);
  } catch (const std::exception& e) {
    udptext::Log("TmedlTrans_Sender.DoUdpRead Error %s", e.what());
  }
}

void TmedlTrans_Sender::OnRead(Cardinal ip, Word port, const Byte* buf, Integer size) {
  // Only the relay this sender feeds may ask for packets again: anyone else
  // could otherwise make the sender spray its stream at a third party.
  if (size == medl::kNackSize && buf[0] == medl::kKindNack && ip != 0 &&
      ip == relay_ip_.load() && port == relay_port_.load()) {
    const Cardinal seq = medl::GetU32(buf + 4);
    Byte pkt[medl::kMaxPacket];
    int len = 0;
    {
      std::lock_guard lock(ring_lock_);
      // Copied out under the lock, because Send may overwrite the slot once it is released. For a
      // packet no longer in the ring len stays 0 and the request goes unanswered.
      if (const Byte* p = ring_.Get(seq, len)) std::memcpy(pkt, p, static_cast<std::size_t>(len));
    }
    if (len > 0) {
      transport_->Send(ip, port, pkt, len);
      resends_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  RollCounters();
}

// ===== Receiver =============================================================

TmedlTrans_Recv::TmedlTrans_Recv() {
  Iv4BaseudpServer* t = nullptr;
  __Get_qn_udp_ServerC(&t);
  transport_ = TIntf<Iv4BaseudpServer>::Adopt(t);
  if (!transport_) throw std::runtime_error("no transport");
  transport_->SetOnRead(&DoUdpRead, this);
  transport_->SetPort(0);
  transport_->SetActive(true);
  thread_ = std::thread([this] { ThreadLoop(); });
}

TmedlTrans_Recv::~TmedlTrans_Recv() {
  // The leave packets need the open transport, and so does the work thread, so both are finished
  // before the transport closes.
  Stop();
  {
    // Set under the lock so that ThreadLoop cannot miss it between testing its condition and
    // falling asleep, which would hold up the join until the wait ran out.
    std::lock_guard lock(loss_lock_);
    terminated_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  transport_->SetActive(false);
  transport_->SetOnRead(nullptr, nullptr);
}

Word TmedlTrans_Recv::LocalPort() { return transport_->GetPort(); }

void TmedlTrans_Recv::SetSenderUserID(Cardinal UserID) {
  // OnRead owns have_first_, so a change of sender only leaves a flag for it to take up with the
  // next accepted packet. Setting the same ID again keeps the loss tracking as it is.
  if (sender_id_.exchange(UserID) != UserID) forget_first_ = true;
}

void TmedlTrans_Recv::SetOnPack(TOnAvPack Callback, void* Data) {
  std::lock_guard lock(callback_lock_);
  callback_ = Callback;
  callback_data_ = Data;
}

void TmedlTrans_Recv::GetOnPack(TOnAvPack& Callback, void*& Data) {
  std::lock_guard lock(callback_lock_);
  Callback = callback_;
  Data = callback_data_;
}

void TmedlTrans_Recv::SetTarget(Cardinal Channel, Cardinal IP, Word Port) {
  channel_ = Channel;
  relay_ip_ = IP;
  relay_port_ = Port;
}

void TmedlTrans_Recv::SendControl(Byte kind) {
  const Cardinal ip = relay_ip_;
  const Word port = relay_port_;
  if (ip == 0 || port == 0) return;
  Byte pkt[medl::kControlSize];
  medl::WriteControl(pkt, kind, user_id_);
  transport_->Send(ip, port, pkt, sizeof pkt);
}

void TmedlTrans_Recv::Start() {
  if (relay_ip_ == 0 || active_) return;
  // The keep-alive clock starts before the work thread can see the receiver
  // active, or it may send one more login at once.
  {
    std::lock_guard lock(loss_lock_);
    last_keep_alive_ = plat::GetTickCount();
  }
  active_ = true;
  // No reply is awaited, so the login is repeated to get through when single datagrams are lost.
  for (int i = 0; i < 10; ++i) SendControl(medl::kKindLogin);
  nacks_sent_ = 0;
  {
    std::lock_guard lock(loss_lock_);
    // Wakes the work thread from the wait it began while inactive, so it works out its next
    // keep-alive from the clock set above.
    pending_ = true;
  }
  wake_.notify_all();
  udptext::Log("12-Start UserID:%u ip:%s Port:%d", user_id_.load(),
               plat::Ipv4ToText(relay_ip_).c_str(), relay_port_.load());
}

void TmedlTrans_Recv::Stop() {
  active_ = false;
  // Sent even if the receiver was never started, as active_ is not tested; without a relay address
  // or port SendControl sends nothing.
  for (int i = 0; i < 21; ++i) SendControl(medl::kKindLeave);
  udptext::Log("12-Stop UserID:%u ip:%s Port:%d", user_id_.load(),
               plat::Ipv4ToText(relay_ip_).c_str(), relay_port_.load());
}

void TmedlTrans_Recv::DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size) {
  try {
    static_cast<TmedlTrans_Recv*>(self)->OnRead(IP, Port, static_cast<const Byte*>(Buf), Size);
  } catch (const std::exception& e) {
    udptext::Log("TmedlTrans_Recv.DoUdpRead Error %s", e.what());
  }
}

void TmedlTrans_Recv::OnRead(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (size <= 0 || buf[0] != medl::kKindData) return;
  // Data counts only from the relay this receiver logged in at.
  if (ip == 0 || ip != relay_ip_.load() || port != relay_port_.load()) return;
  TmedlTransHeader h;
  if (!medl::ParseData(buf, static_cast<std::size_t>(size), h)) return;
  if (h.UserID != sender_id_.load()) return;

  if (forget_first_.exchange(false)) have_first_ = false;
  // A packet with Replay 1 is stored and handed on, but neither clears a loss record here nor
  // reveals a gap below. LoopStep drops a record once it finds the packet in the ring.
  if (h.Replay != 1) {
    std::lock_guard lock(loss_lock_);
    for (auto it = loss_.begin(); it != loss_.end(); ++it)
      if (it->seq == h.Seq) {
        loss_.erase(it);
        break;
      }
  }
  {
    std::lock_guard lock(ring_lock_);
    ring_.Store(buf, size);
  }
  TOnAvPack callback;
  void* data;
  {
    std::lock_guard lock(callback_lock_);
    callback = callback_;
    data = callback_data_;
  }
  if (callback) {
    try {
      // Called with no lock held, so the owner may call SetOnPack from inside. Packets are handed
      // on as they arrive: a resent one comes after later numbers, and a duplicate is delivered
      // again.
      callback(data, h.Replay, h.UserID, buf + medl::kHeaderSize, h.Size);
    } catch (...) {
      // the owner's failure stays with the owner
    }
  }
  if (h.Replay == 1) return;

  // The first packet of a sender only sets the base; nothing at or before it is asked for.
  if (!have_first_) {
    first_seq_ = h.Seq;
    have_first_ = true;
    return;
  }
  bool added = false;
  const Cardinal now = plat::GetTickCount();
  // Checks the three numbers before this one, oldest first. With first_seq_ 10, 11 received and 14
  // arriving, it looks at 11, 12 and 13 and lists 12 and 13. Of a wider gap only the last three
  // numbers are listed.
  for (Cardinal back = 3; back >= 1; --back) {
    const Cardinal s = h.Seq - back;
    if (!medl::SeqAfter(s, first_seq_)) continue;
    bool missing;
    {
      std::lock_guard lock(ring_lock_);
      missing = !ring_.Has(s);
    }
    if (!missing) continue;
    std::lock_guard lock(loss_lock_);
    bool listed = false;
    for (const LossRecord& r : loss_)
      if (r.seq == s) {
        listed = true;
        break;
      }
    if (!listed) {
      // Due at once, so the first request goes out in the next LoopStep.
      loss_.push_back({s, now, 0});
      pending_ = true;
      added = true;
    }
  }
  if (added) wake_.notify_all();
}

void TmedlTrans_Recv::ThreadLoop() {
  std::unique_lock lock(loss_lock_);
  while (!terminated_) {
    Cardinal wait_ms = kKeepAliveMs;
    // Cleared before the step, so a record added while LoopStep runs sets it again and the wait
    // below returns at once.
    pending_ = false;
    if (active_) {
      // LoopStep takes loss_lock_ itself, and a std::mutex cannot be locked twice by one thread.
      lock.unlock();
      try {
        wait_ms = LoopStep();
      } catch (const std::exception& e) {
        udptext::Log("TmedlTrans_Recv.DoThreadLoop Error %s", e.what());
      }
      lock.lock();
      if (terminated_) break;
    }
    // Woken early by a new loss record, Start or destruction.
    wake_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return terminated_ || pending_; });
  }
}

Cardinal TmedlTrans_Recv::LoopStep() {
  const Cardinal now = plat::GetTickCount();
  Cardinal next = kKeepAliveMs;
  Cardinal keep_alive;
  {
    std::lock_guard lock(loss_lock_);
    keep_alive = last_keep_alive_;
  }
  if (now - keep_alive > kKeepAliveMs) {
    SendControl(medl::kKindLogin);
    std::lock_guard lock(loss_lock_);
    last_keep_alive_ = keep_alive = now;
  }
  // Time until the test above turns true: 1 ms after a login this gives kKeepAliveMs, and at that
  // moment kKeepAliveMs + 1 have passed.
  next = kKeepAliveMs + 1 - (now - keep_alive);

  // Requests are gathered under the lock and sent after it is released, so OnRead is not held up
  // by sending.
  std::vector<Cardinal> to_send;
  {
    std::lock_guard lock(loss_lock_);
    // Runs from the end, so erasing a record shifts only those already visited.
    for (std::size_t i = loss_.size(); i-- > 0;) {
      LossRecord& r = loss_[i];
      bool arrived;
      {
        std::lock_guard rl(ring_lock_);
        arrived = ring_.Has(r.seq);
      }
      // tries counts the requests already made, so a packet is asked for at most kMaxNackTries + 1
      // times before it is given up.
      if (r.tries > kMaxNackTries || arrived) {
        loss_.erase(loss_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (static_cast<std::int32_t>(now - r.due) >= 0) {
        r.due = now + kNackIntervalMs;
        ++r.tries;
        to_send.push_back(r.seq);
      }
      const Cardinal left = static_cast<std::int32_t>(r.due - now) > 0 ? r.due - now : 0;
      if (left < next) next = left;
    }
  }
  for (Cardinal seq : to_send) {
    const Cardinal ip = relay_ip_;
    const Word port = relay_port_;
    if (ip == 0 || port == 0) break;
    Byte pkt[medl::kNackSize];
    medl::WriteNack(pkt, seq, user_id_);
    transport_->Send(ip, port, pkt, sizeof pkt);
    nacks_sent_.fetch_add(1, std::memory_order_relaxed);
  }
  // At least 1 ms, so ThreadLoop cannot spin.
  return next ? next : 1;
}

// ===== Factories ============================================================

extern "C" void __Get_avTrans_Sender_Class(ImedlTrans_Sender** Intf) {
  v4Deliver<TmedlTrans_Sender>(Intf, "__Get_avTrans_Sender_Class");
}

extern "C" void __Get_avTrans_Recv_Class(ImedlTrans_Recv** Intf) {
  v4Deliver<TmedlTrans_Recv>(Intf, "__Get_avTrans_Recv_Class");
}

/*
 * Each datagram enters through DoUdpRead and OnRead, which takes lock_ and picks a handler by the
 * first byte; the handlers and their helpers rely on that lock being held already. A new data
 * packet goes to the relays, then to the receivers, and last into the ring. From there the ring
 * serves to spot duplicates and gaps, to answer loss requests and to feed replays. Loss requests
 * and statistics are driven by Housekeeping at the end of each handled datagram, so they pause
 * while nothing arrives.
 */
#include "umedlTransServer.h"

#include <cstring>
#include <exception>

#include "clock.h"
#include "net.h"
#include "qnUdpServer.h"
#include "udpText.h"
#include "uv4Factory.h"

using medl::TmedlTransHeader;

namespace medl {

// The offsets are the wire layout and must match ParseStats. Bytes 10 to 13 and 54 to 57 belong to
// no field, and the memset keeps them zero. The last field starts at 58 and ends exactly at
// kStatsSize, 62.
void WriteStats(Byte (&out)[kStatsSize], const TmedlTransStats& s) {
  std::memset(out, 0, sizeof out);
  PutU16(out + 0, s.LocalPort);
  PutU32(out + 2, s.SenderUserID);
  PutU32(out + 6, s.Receivers);
  PutU32(out + 14, s.DatagramsReceived);
  PutU32(out + 18, s.DatagramsSent);
  PutU32(out + 22, s.DataBytes);
  PutU32(out + 26, s.DataPackets);
  PutU32(out + 30, s.NacksSent);
  PutU32(out + 34, s.ResentReceived);
  PutU32(out + 38, s.NacksAnswered);
  PutU32(out + 42, s.Tick);
  PutU32(out + 46, s.ForwardMicros);
  PutU32(out + 50, s.StoreMicros);
  PutU32(out + 58, s.TotalMicros);
}

// Takes only a block of exactly kStatsSize bytes; on any other length or a null buffer it returns
// false and leaves s untouched.
bool ParseStats(const void* buf, std::size_t len, TmedlTransStats& s) {
  if (!buf || len != kStatsSize) return false;
  const Byte* p = static_cast<const Byte*>(buf);
  s.LocalPort = GetU16(p + 0);
  s.SenderUserID = GetU32(p + 2);
  s.Receivers = GetU32(p + 6);
  s.DatagramsReceived = GetU32(p + 14);
  s.DatagramsSent = GetU32(p + 18);
  s.DataBytes = GetU32(p + 22);
  s.DataPackets = GetU32(p + 26);
  s.NacksSent = GetU32(p + 30);
  s.ResentReceived = GetU32(p + 34);
  s.NacksAnswered = GetU32(p + 38);
  s.Tick = GetU32(p + 42);
  s.ForwardMicros = GetU32(p + 46);
  s.StoreMicros = GetU32(p + 50);
  s.TotalMicros = GetU32(p + 58);
  return true;
}

}  // namespace medl

namespace {

Cardinal MicrosSince(std::chrono::steady_clock::time_point t0) {
  return static_cast<Cardinal>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count());
}

}  // namespace

TmedlTrans_Server::TmedlTrans_Server() : stats_ip_(plat::kIpv4Loopback) {
  Iv4BaseudpServer* t = nullptr;
  __Get_qn_udp_Server(&t);
  transport_ = TIntf<Iv4BaseudpServer>::Adopt(t);
  if (!transport_) throw std::runtime_error("no transport");
  // Stays null when the transport is of another class, and ForwardToReceivers then sends to the
  // receivers one by one. It is a plain pointer to the object held by transport_, so it must not
  // outlive or be set apart from it.
  batch_ = dynamic_cast<Tv4QnUdpServerBase*>(transport_.get());
  transport_->SetOnRead(&DoUdpRead, this);
  const Cardinal now = plat::GetTickCount();
  last_stats_ = last_housekeeping_ = now;
}

TmedlTrans_Server::~TmedlTrans_Server() {
  // The transport's callback carries a raw pointer to this object, so reading is switched off and
  // the callback withdrawn before the members go away.
  transport_->SetActive(false);
  transport_->SetOnRead(nullptr, nullptr);
}

Word TmedlTrans_Server::GetPort() { return transport_->GetPort(); }
void TmedlTrans_Server::SetPort(Word Port) { transport_->SetPort(Port); }
Boolean TmedlTrans_Server::GetActive() { return transport_->GetActive(); }

void TmedlTrans_Server::SetActive(Boolean Value) {
  transport_->SetActive(Value);
  // Read back after each switch, because the handlers use local_port_ for logging, for addressing
  // the listed relays and for recognising them in FromRelay.
  local_port_ = transport_->GetPort();
}

// Needs lock_ held. Setting the current id again changes nothing. A real change must empty the
// ring, or numbers left by the old sender would make the new one's packets look like duplicates.
// The old address may stay: loss_ is empty until the new sender's first packet, which also sets
// the address.
void TmedlTrans_Server::ChangeSender(Cardinal user_id, const char* log_format) {
  if (sender_id_.exchange(user_id) == user_id) return;
  ring_.Clear();
  loss_.clear();
  loss2_.clear();
  udptext::Log(log_format, local_port_.load(), user_id);
}

void TmedlTrans_Server::SetSenderUserID(Cardinal UserID) {
  std::lock_guard lock(lock_);
  ChangeSender(UserID, "Set Sender Port:%d UserID:%u");
}

void TmedlTrans_Server::Start(Word Port, Integer Value, Integer Value2, Byte RelayFlag,
                              Cardinal RelayIP, Word RelayPort, const TAvRelays& Relays) {
  {
    // The lock covers the settings only and is released before the transport is touched, because
    // the receive callback takes the same lock and a stop that waits for it would otherwise hang.
    std::lock_guard lock(lock_);
    value_ = Value;
    value2_ = Value2;
    relay_flag_ = RelayFlag;
    relay_ip_ = RelayIP;
    relay_port_ = RelayPort;
    relays_ = Relays;
  }
  // A new port on a running relay means listening there instead.
  if (transport_->GetActive() && Port != transport_->GetPort()) transport_->SetActive(false);
  transport_->SetPort(Port);
  SetActive(true);
}

void TmedlTrans_Server::SetControlAddress(Cardinal IP, Word Port) {
  std::lock_guard lock(lock_);
  control_ip_ = IP;
  control_port_ = Port;
}

// Checked only when an unknown user id logs in, so lowering it below the present number removes
// nobody.
void TmedlTrans_Server::SetMaxReceivers(std::size_t n) {
  std::lock_guard lock(lock_);
  max_receivers_ = n;
}

std::size_t TmedlTrans_Server::ReceiverCount() {
  std::lock_guard lock(lock_);
  return receivers_.size();
}

void TmedlTrans_Server::SetStatsTarget(Cardinal IP, Word Port) {
  std::lock_guard lock(lock_);
  stats_ip_ = IP;
  stats_port_ = Port;
}

// A zero address or port means "no target" and drops the packet quietly, which is how an unset
// relay or statistics target is skipped. The counter shows attempts, since the result of Send is
// not looked at.
void TmedlTrans_Server::SendTo(Cardinal ip, Word port, const void* buf, int len) {
  if (ip == 0 || port == 0) return;
  transport_->Send(ip, port, buf, len);
  datagrams_sent_.fetch_add(1, std::memory_order_relaxed);
}

void TmedlTrans_Server::DoUdpRead(void* self, Cardinal IP, Word Port, const void* Buf, Integer Size) {
  auto* me = static_cast<TmedlTrans_Server*>(self);
  // An exception from a handler ends here instead of running on into the transport; the lock taken
  // in OnRead is released on the way.
  try {
    me->OnRead(IP, Port, static_cast<const Byte*>(Buf), Size);
  } catch (const std::exception& e) {
    udptext::Log("TmedlTrans_Server.DoudpRead Error :%s", e.what());
  }
}

void TmedlTrans_Server::OnRead(Cardinal ip, Word port, const Byte* buf, Integer size) {
  datagrams_received_.fetch_add(1, std::memory_order_relaxed);
  if (size <= 0) return;
  std::lock_guard lock(lock_);
  switch (buf[0]) {
    case medl::kKindLogin: OnLogin(ip, port, buf, size); break;
    case medl::kKindLeave: OnLeave(ip, port, buf, size); break;
    case medl::kKindData: OnData(ip, port, buf, size); break;
    case medl::kKindNack: OnNack(ip, port, buf, size); break;
    case medl::kKindRelayData: OnRelayData(ip, port, buf, size); break;
    case medl::kKindSetSender: OnSetSender(ip, port, buf, size); break;
    default: break;  // 205 and anything else
  }
  Housekeeping();
}

void TmedlTrans_Server::OnLogin(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (size != medl::kControlSize) return;
  const Cardinal user_id = medl::GetU32(buf + 4);
  const Cardinal now = plat::GetTickCount();
  auto it = receiver_index_.find(user_id);
  if (it == receiver_index_.end()) {
    if (receivers_.size() >= max_receivers_) return;  // full: the login is refused
    // The index is filled first because the current size is the slot that push_back is about to
    // use.
    receiver_index_.emplace(user_id, receivers_.size());
    receivers_.push_back({user_id, ip, port, now});
    udptext::Log("Recv Login UserID:%u Port:%d:", user_id, local_port_.load());
    if (AllowReplay(ip, now)) Replay(ip, port);
    return;
  }
  Receiver& r = receivers_[it->second];
  r.IP = ip;
  r.Port = port;
  // Only a login renews this time; loss requests do not. A receiver therefore has to repeat its
  // login within kReceiverTimeoutMs to stay listed, and such a repeat brings no new replay.
  r.LastHeard = now;
}

void TmedlTrans_Server::OnLeave(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (size != medl::kControlSize) return;
  const Cardinal user_id = medl::GetU32(buf + 4);
  auto it = receiver_index_.find(user_id);
  if (it == receiver_index_.end()) return;
  // Only the receiver itself may sign off.
  const Receiver& r = receivers_[it->second];
  if (r.IP != ip || r.Port != port) return;
  // The removal overwrites or drops the record r refers to, so only the local user_id may be used
  // afterwards.
  RemoveReceiver(user_id);
  udptext::Log("Recv Leave Port:%d UserID:%u", local_port_.load(), user_id);
}

// Fills the hole with the last record instead of shifting the rest. With five receivers, removing
// slot 1 moves the record from slot 4 there and points its index entry at 1. The order of
// receivers_ changes, and slots or references kept from before are no longer valid.
void TmedlTrans_Server::RemoveReceiver(Cardinal user_id) {
  auto it = receiver_index_.find(user_id);
  if (it == receiver_index_.end()) return;
  const std::size_t i = it->second;
  receiver_index_.erase(it);
  if (i + 1 != receivers_.size()) {
    receivers_[i] = receivers_.back();
    receiver_index_[receivers_[i].UserID] = i;
  }
  receivers_.pop_back();
}

bool TmedlTrans_Server::AllowReplay(Cardinal ip, Cardinal now) {
  // A login from a new user id costs the relay a whole group of pictures;
  // each source address gets a small burst of those, then one per interval.
  if (replay_buckets_.size() > 1024) {
    // A bucket untouched for 500 * 4 = 2000 ms would be full again, so forgetting it gives its
    // address nothing extra.
    for (auto it = replay_buckets_.begin(); it != replay_buckets_.end();)
      it = now - it->second.refilled >= kReplayRefillMs * kReplayBurst ? replay_buckets_.erase(it)
                                                                        : std::next(it);
  }
  auto [it, fresh] = replay_buckets_.try_emplace(ip, ReplayBucket{kReplayBurst, now});
  ReplayBucket& b = it->second;
  if (!fresh) {
    const Cardinal gained = (now - b.refilled) / kReplayRefillMs;
    if (gained > 0) {
      b.tokens = static_cast<int>(std::min<Cardinal>(kReplayBurst, static_cast<Cardinal>(b.tokens) + gained));
      // Advances by whole intervals only, so the remainder counts towards the next token. With 0
      // tokens, refilled at 1000 and now at 2300, two tokens are gained and refilled becomes 2000,
      // keeping the other 300 ms.
      b.refilled += gained * kReplayRefillMs;
    }
  }
  if (b.tokens <= 0) return false;
  --b.tokens;
  return true;
}

void TmedlTrans_Server::Replay(Cardinal ip, Word port) {
  if (!ring_.AllPresent()) return;
  const Cardinal key = ring_.KeyMark();
  const Cardinal span = ring_.FrameMark() - key;
  // If the key mark were ahead of the frame mark, span would have wrapped to a huge number and the
  // loop below would run almost endlessly.
  if (medl::SeqAfter(key, ring_.FrameMark())) return;
  // Both ends are sent, so marks 100 and 125 give a span of 25, up to 26 packets, each flagged 1;
  // a span under 20 is flagged 0.
  const Byte replay = span >= 20 ? 1 : 0;
  for (Cardinal i = 0; i <= span; ++i) {
    int len = 0;
    Byte* p = ring_.GetMutable(key + i, len);
    if (!p) continue;
    const Byte frame_kind = p[medl::kOffFrameKind];
    if (frame_kind == 0 || frame_kind == 1) continue;
    // The flag is written into the ring's own packet, so it has to go back to 0 after sending, or
    // later answers to loss requests would carry it too.
    p[medl::kOffReplay] = replay;
    SendTo(ip, port, p, len);
    p[medl::kOffReplay] = 0;
  }
}

void TmedlTrans_Server::OnData(Cardinal ip, Word port, const Byte* buf, Integer size) {
  TmedlTransHeader h;
  if (!medl::ParseData(buf, static_cast<std::size_t>(size), h)) return;
  if (h.UserID != sender_id_.load()) return;
  // Noted before the duplicate test, so even a repeated packet updates the address that loss
  // requests are sent to.
  sender_ip_ = ip;
  sender_port_ = port;
  if (ring_.Has(h.Seq)) return;

  Byte pkt[medl::kMaxPacket];
  // ParseData's acceptance is the only bound on the size copied into pkt.
  std::memcpy(pkt, buf, static_cast<std::size_t>(size));
  // Copies for the upstream relays travel as Kind 203.
  pkt[medl::kOffKind] = medl::kKindRelayData;
  // With the flag set, one upstream relay gets two copies; otherwise each listed relay, up to the
  // first zero entry, gets three at this server's own port number. A receiving server drops the
  // extra copies through its ring.
  if (relay_flag_) {
    for (int i = 0; i < 2; ++i) SendTo(relay_ip_, relay_port_, pkt, size);
  } else {
    const Word own_port = local_port_;
    for (Cardinal relay : relays_) {
      if (relay == 0) break;
      for (int i = 0; i < 3; ++i) SendTo(relay, own_port, pkt, size);
    }
  }
  pkt[medl::kOffKind] = medl::kKindData;

  data_bytes_.fetch_add(static_cast<Cardinal>(size), std::memory_order_relaxed);
  data_packets_.fetch_add(1, std::memory_order_relaxed);
  if (h.Resent == 1) resent_received_.fetch_add(1, std::memory_order_relaxed);

  // Only a first transmission opens loss records, as a resent packet arrives late and says nothing
  // about new gaps.
  if (h.Resent == 0) {
    const Cardinal now = plat::GetTickCount();
    // Looks at the five numbers before this one, oldest first. If the ring ends at 10 and 14
    // arrives, 9 and 10 are found and 11, 12 and 13 are listed. They are due at once, so the next
    // Housekeeping pass asks for them.
    for (Cardinal back = kGapLookBack; back >= 1; --back) {
      if (h.Seq <= back) continue;  // numbers start at 1
      const Cardinal s = h.Seq - back;
      if (ring_.Has(s)) continue;
      bool listed = false;
      for (const LossRecord& r : loss_)
        if (r.Seq == s) {
          listed = true;
          break;
        }
      if (!listed) loss_.push_back({s, h.Tick, 0, now});
    }
  }
  // Forwarding must come before storing, because StoreResent sets the resent mark in this same
  // buffer and the receivers should get the packet with the mark it came with.
  ForwardToReceivers(pkt, size, h.UserID, false);
  StoreResent(pkt, size);
}

bool TmedlTrans_Server::FromRelay(Cardinal ip, Word port) const {
  if (ip == 0) return false;
  if (relay_ip_ != 0 && ip == relay_ip_ && port == relay_port_) return true;
  // Listed relays talk from the port they all share with this server.
  for (Cardinal relay : relays_) {
    if (relay == 0) break;
    if (relay == ip && port == local_port_.load()) return true;
  }
  return false;
}

// Relayed packets go to the receivers but not on to other relays, so they cannot circle between
// servers. They open no loss records and leave the sender's address alone. The resent mark is
// cleared, so receivers see an ordinary first transmission.
void TmedlTrans_Server::OnRelayData(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (!FromRelay(ip, port)) return;
  TmedlTransHeader h;
  if (!medl::ParseData(buf, static_cast<std::size_t>(size), h)) return;
  if (h.UserID != sender_id_.load() || ring_.Has(h.Seq)) return;
  data_bytes_.fetch_add(static_cast<Cardinal>(size), std::memory_order_relaxed);
  data_packets_.fetch_add(1, std::memory_order_relaxed);
  Byte pkt[medl::kMaxPacket];
  std::memcpy(pkt, buf, static_cast<std::size_t>(size));
  pkt[medl::kOffKind] = medl::kKindData;
  pkt[medl::kOffResent] = 0;
  ForwardToReceivers(pkt, size, h.UserID, true);
  StoreResent(pkt, size);
}

void TmedlTrans_Server::OnNack(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (size != medl::kNackSize) return;
  const Cardinal seq = medl::GetU32(buf + 4);
  const Cardinal user_id = medl::GetU32(buf + 8);
  // Answers go only to a registered receiver at its registered address, so
  // nobody can point the stream at a third party.
  auto it = receiver_index_.find(user_id);
  if (it == receiver_index_.end()) return;
  const Receiver& r = receivers_[it->second];
  if (r.IP != ip || r.Port != port) return;
  int len = 0;
  const Byte* p = ring_.Get(seq, len);
  if (!p) return;
  nacks_answered_.fetch_add(1, std::memory_order_relaxed);
  // Two copies, so that losing one still answers the request. Both come from the ring and thus
  // carry the resent mark.
  SendTo(ip, port, p, len);
  SendTo(ip, port, p, len);
}

void TmedlTrans_Server::OnSetSender(Cardinal ip, Word port, const Byte* buf, Integer size) {
  if (size != medl::kControlSize) return;
  // With no control address set, the command is ignored. The change below goes straight to
  // ChangeSender, because SetSenderUserID would lock lock_ a second time on the same thread.
  if (control_ip_ == 0 || ip != control_ip_ || port != control_port_) return;
  ChangeSender(medl::GetU32(buf + 4), "Set Sender Port:%d UserID:%u");
}

void TmedlTrans_Server::ForwardToReceivers(const Byte* pkt, int len, Cardinal user_id,
                                           bool from_relay) {
  const auto t0 = std::chrono::steady_clock::now();
  const Cardinal now = plat::GetTickCount();
  // The first pass only notes that someone has timed out; that receiver still gets this packet. As
  // the check happens nowhere else, silent receivers stay listed while no data flows.
  bool expired = false;
  fanout_.clear();
  for (const Receiver& r : receivers_) {
    if (r.UserID == user_id) continue;
    if (r.IP != 0 && r.Port != 0) fanout_.push_back({r.IP, r.Port});
    if (now - r.LastHeard >= kReceiverTimeoutMs) expired = true;
  }
  if (batch_) {
    batch_->SendMany(fanout_.data(), fanout_.size(), pkt, len);
    // The batch path bypasses SendTo, so its datagrams are counted here.
    datagrams_sent_.fetch_add(static_cast<Cardinal>(fanout_.size()), std::memory_order_relaxed);
  } else {
    for (const plat::UdpTarget& t : fanout_) SendTo(t.ip, t.port, pkt, len);
  }
  // Overwritten by each packet, so the statistics show the time of the latest forward, not a sum
  // over the period.
  forward_micros_.store(MicrosSince(t0), std::memory_order_relaxed);
  if (!expired) return;
  // Walks backwards because RemoveReceiver moves the last record into slot i, and that record has
  // already been checked. The record is copied since its slot is overwritten before the log line
  // uses it.
  for (std::size_t i = receivers_.size(); i-- > 0;) {
    const Receiver r = receivers_[i];
    if (r.UserID == user_id || now - r.LastHeard < kReceiverTimeoutMs) continue;
    RemoveReceiver(r.UserID);
    if (from_relay)
      udptext::Log("time out remove Port:%d UserID:%u", local_port_.load(), r.UserID);
    else
      udptext::Log("time out remove UserID:%u", r.UserID);
  }
}

// Changes the caller's buffer, so it must be the last use of pkt. Marking before storing means
// that loss answers and replays go out as resent without further work.
void TmedlTrans_Server::StoreResent(Byte* pkt, int len) {
  const auto t0 = std::chrono::steady_clock::now();
  pkt[medl::kOffResent] = 1;
  ring_.Store(pkt, len);
  store_micros_.store(MicrosSince(t0), std::memory_order_relaxed);
}

void TmedlTrans_Server::Housekeeping() {
  const Cardinal now = plat::GetTickCount();
  if (now - last_housekeeping_ < kHousekeepingMs) return;
  last_housekeeping_ = now;

  for (LossRecord& r : loss_) {
    // The signed difference keeps the order right when the tick count wraps: with now at
    // 0xFFFFFFFB and Due at 5 it gives -10, not yet due.
    if (ring_.Has(r.Seq) || static_cast<std::int32_t>(now - r.Due) < 0) continue;
    r.Due = now + kNackIntervalMs;
    ++r.Tries;
    Byte nack[medl::kNackSize];
    medl::WriteNack(nack, r.Seq, 0);
    if (sender_ip_ != 0 && sender_port_ != 0) nacks_sent_.fetch_add(1, std::memory_order_relaxed);
    SendTo(sender_ip_, sender_port_, nack, sizeof nack);
  }
  // Runs after the requests, so a record goes in the same pass as its third try, roughly 400 ms
  // after the first. Going backwards keeps the indexes still to be visited valid.
  for (std::size_t i = loss_.size(); i-- > 0;)
    if (loss_[i].Tries >= kMaxNackTries || ring_.Has(loss_[i].Seq))
      loss_.erase(loss_.begin() + static_cast<std::ptrdiff_t>(i));

  if (now - last_stats_ < kStatsIntervalMs) return;
  last_stats_ = now;
  medl::TmedlTransStats s;
  s.LocalPort = local_port_;
  s.SenderUserID = sender_id_;
  s.Receivers = static_cast<Cardinal>(receivers_.size());
  // Each exchange reads a count and starts the next period in one step, so nothing counted in
  // between is lost. The block itself is sent after this and counts towards the next period.
  s.DatagramsReceived = datagrams_received_.exchange(0);
  s.DatagramsSent = datagrams_sent_.exchange(0);
  s.DataBytes = data_bytes_.exchange(0);
  s.DataPackets = data_packets_.exchange(0);
  s.NacksSent = nacks_sent_.exchange(0);
  s.ResentReceived = resent_received_.exchange(0);
  s.NacksAnswered = nacks_answered_.exchange(0);
  s.Tick = now;
  s.ForwardMicros = forward_micros_.exchange(0);
  s.StoreMicros = store_micros_.exchange(0);
  s.TotalMicros = s.ForwardMicros + s.StoreMicros;
  Byte block[medl::kStatsSize];
  medl::WriteStats(block, s);
  SendTo(stats_ip_, stats_port_, block, sizeof block);
}

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf) {
  v4Deliver<TmedlTrans_Server>(Intf, "__Get_avTrans_Server_Class");
}

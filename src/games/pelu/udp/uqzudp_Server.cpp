#include "uqzudp_Server.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <stdexcept>

#include "clock.h"
#include "net.h"
#include "uPollex3.h"
#include "uqzLog.h"

using namespace lampudp;

namespace {

// A fresh key byte for every transmission: 0 .. 254, never 255.
std::uint8_t RandomKey() {
  thread_local std::minstd_rand rng{std::random_device{}()};
  return static_cast<std::uint8_t>(rng() % 255);
}

void RaiseMax(std::atomic<std::int32_t>& m, std::int32_t v) {
  std::int32_t cur = m.load(std::memory_order_relaxed);
  while (v > cur && !m.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

bool Before(Cardinal a, Cardinal b) { return static_cast<std::int32_t>(a - b) < 0; }

}  // namespace

TqzudpServer::TqzudpServer(TWorkMode Mode) : packs_(&TqzudpServer::OnJoined, this) {
  queue_.SetName("qzudp_server.sendqueue.");
  sendlist_.SetName("qzudp_server.sendlist.");
  if (Mode == TWorkMode::Threaded) worker_ = std::thread([this] { Execute(); });
}

TqzudpServer::~TqzudpServer() {
  {
    std::lock_guard lock(wake_mu_);
    stop_ = true;
  }
  wake_cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  // The socket closes first: its receive thread is joined, and no callback
  // runs after this; only then does the peer state go.
  if (socket_) {
    socket_->SetActive(false);
    socket_->SetOnRead(nullptr, nullptr);
    sock_.store(nullptr);
    socket_.reset();
  }
  packs_.ClearAll();
}

// ----- Set-up ------------------------------------------------------------------------

void TqzudpServer::Init(Integer ResendInterval) {
  {
    std::lock_guard lock(init_mu_);
    if (socket_) return;
  }
  TIntf<IBaseudpServer2> s;
  __Get_id_udp_Server2(s.put());
  if (!s) {
    QzLog("qzudp Init Error: no socket");
    return;
  }
  InitOn(std::move(s), ResendInterval);
}

void TqzudpServer::InitOn(TIntf<IBaseudpServer2> Socket, Integer ResendInterval) {
  {
    std::lock_guard lock(init_mu_);
    if (socket_ || !Socket) return;
    budget_.store(kPassBudget);
    if (ResendInterval > 0) interval_.store(ResendInterval);
    Socket->SetOnRead(&TqzudpServer::OnRead, this);
    socket_ = std::move(Socket);
    sock_.store(socket_.get());
  }
  Wake();
}

void TqzudpServer::SetOnPack(TOnPack Callback, void* Data) {
  std::lock_guard lock(cb_mu_);
  on_pack_ = Callback;
  on_pack_data_ = Data;
}

void TqzudpServer::SetActive(bool Value) {
  IBaseudpServer2* s = sock_.load();
  if (!s) throw std::runtime_error("qzudp7 Not Inited");
  if (s->GetActive() != Value) s->SetActive(Value);
  Wake();
}

Word TqzudpServer::GetPort() {
  IBaseudpServer2* s = sock_.load();
  return s ? s->GetPort() : 0;
}

bool TqzudpServer::GetActive() {
  IBaseudpServer2* s = sock_.load();
  return s ? s->GetActive() : false;
}

// ----- Logging ------------------------------------------------------------------------

void TqzudpServer::Log(std::string_view Text) {
  AnsiString line = QzDateText();
  line += ' ';
  line.append(Text);
  if (IBaseudpServer2* s = sock_.load())
    s->Send(plat::kIpv4Loopback, kLogPort, line.data(), static_cast<Integer>(line.size()));
  else
    QzLog(line);
}

void TqzudpServer::LogFmt(const char* Fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, Fmt);
  std::vsnprintf(text, sizeof text, Fmt, ap);
  va_end(ap);
  Log(text);
}

// ----- Sending ----------------------------------------------------------------------

void TqzudpServer::SendPack(Cardinal IP, Word Port, const void* Buf, Integer Size, Integer Tries) {
  if (!sock_.load()) return;
  if (Size > kMaxMessage) {
    LogFmt("SendPack Error size too big:%d", Size);
    return;
  }
  if (Size < 0 || (Size > 0 && !Buf)) return;
  // The message id: one higher every message, 1 after 0xFFFFFFFF, never 0.
  std::uint32_t id = last_msg_id_.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = (id == 0xFFFFFFFFu ? 0u : id) + 1;
  } while (!last_msg_id_.compare_exchange_weak(id, next, std::memory_order_relaxed));
  if (Size == 0) return;  // an empty message sends nothing
  const auto n = static_cast<std::uint32_t>((Size + kFragment - 1) / kFragment);
  // Numbers are reserved at once, so concurrent callers never overlap.
  const std::uint32_t first = last_seq_.fetch_add(n, std::memory_order_relaxed) + 1;
  TDataHeader h;
  h.NeedAck = Tries > 1 ? 1 : 0;
  h.Tick = plat::GetTickCount();
  if (h.Tick == 0) h.Tick = 1;  // 0 is what an empty slot holds
  h.MsgId = next;
  h.First = first;
  h.Last = first + n - 1;
  const auto* src = static_cast<const std::uint8_t*>(Buf);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Integer off = static_cast<Integer>(i) * kFragment;
    h.Seq = first + i;
    h.Length = static_cast<std::uint16_t>(std::min(kFragment, Size - off));
    SendFragment(IP, Port, h, src + off, Tries);
  }
}

void TqzudpServer::SendFragment(Cardinal IP, Word Port, const TDataHeader& H,
                                const std::uint8_t* Payload, Integer Tries) {
  if (Tries <= 1) {
    std::uint8_t dg[kDataRoom];
    H.Write(dg);
    std::memcpy(dg + kHeaderSize, Payload, H.Length);
    dg[kHeaderSize + H.Length] = 0;
    RealSend(IP, Port, dg, H.Length + kOverhead);
    return;
  }
  TSendRecord r;
  std::memset(&r, 0, sizeof r);
  H.Write(r.Data);
  std::memcpy(r.Data + kHeaderSize, Payload, H.Length);
  r.IP = IP;
  r.Port = Port;
  r.Size = static_cast<std::uint32_t>(H.Length + kOverhead);
  r.Due = plat::GetTickCount();  // due at once: the next pass sends it
  r.MaxTries = static_cast<std::int16_t>(std::min<Integer>(Tries, 32767));
  // The record goes into the send list before its number is queued, so the
  // resend pass never meets a number whose record is still missing. The
  // number waits with its destination until the window lets it out.
  Integer count;
  {
    TqzLocked<TsMemHash> list(sendlist_);
    if (!list->Add(H.Seq, &r, sizeof r)) return;  // logged by the list
    count = list->Count();
  }
  {
    std::lock_guard lock(flow_mu_);
    flows_[(std::uint64_t{IP} << 16) | Port].Waiting.push_back(H.Seq);
  }
  st_queued_.fetch_add(1, std::memory_order_relaxed);
  RaiseMax(st_max_pending_, count);
  pending_.store(count, std::memory_order_relaxed);
  Wake();
}

bool TqzudpServer::RealSend(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size) {
  if (IP == 0 || Port == 0 || Size <= 0) return false;
  if (Size > kMaxDatagram) {
    Log("realsend Error size too big");
    return false;
  }
  IBaseudpServer2* s = sock_.load();
  if (!s) return false;
  std::uint8_t out[kMaxDatagram];
  std::memcpy(out, Buf, static_cast<std::size_t>(Size));
  out[0] = RandomKey();
  enc_.Encode(out[0], out + 1, Size - 1);
  s->Send(IP, Port, out, Size);
  st_sent_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// ----- Resend pass -----------------------------------------------------------------------

TqzudpServer::TPassResult TqzudpServer::DoSend() {
  TPassResult res;
  IBaseudpServer2* s = sock_.load();
  if (!s || !s->GetActive()) return res;
  const Integer interval = interval_.load();
  const Integer budget = std::max<Integer>(budget_.load(), 0);
  TqzLocked<TsQueue> q(queue_);
  if (LetOut(*q)) idle_run_ = 0;  // fragments let out are due at once
  const Integer entries = q->Count() == 0 ? 0 : std::min(q->Count() - 1, budget) + 1;
  Integer done = 0;
  bool freed = false;
  for (Integer i = 0; i < entries; ++i) {
    TqzLocked<TsMemHash> list(sendlist_);
    const Cardinal seq = q->Pop();
    void* p = nullptr;
    if (!list->Get(seq, p)) continue;  // gone: nothing to send
    auto* r = static_cast<TSendRecord*>(p);
    const Cardinal now = plat::GetTickCount();
    if (Before(now, r->Due)) {
      q->Push(seq);
      res.HasWaiting = true;
      ++idle_run_;
      continue;
    }
    ++done;
    idle_run_ = 0;
    r->Tries = static_cast<std::int16_t>(r->Tries + 1);
    r->Due = now + static_cast<Cardinal>(interval);
    RealSend(r->IP, r->Port, r->Data, static_cast<Integer>(r->Size));
    st_resends_.fetch_add(1, std::memory_order_relaxed);
    RaiseMax(st_max_tries_, r->Tries);
    if (r->Tries >= r->MaxTries || r->Acked) {
      list->Delete(seq);
      freed = true;
    } else {
      q->Push(seq);
      res.HasWaiting = true;
      pending_.store(list->Count(), std::memory_order_relaxed);
    }
  }
  // Busy while a due entry may still lie ahead in the queue: the entries
  // taken since the last due one do not yet make a whole round of it.
  res.Busy = q->Count() > 0 && idle_run_ < q->Count();
  // A fragment given up may open a full window: let the next one out at once.
  if (freed && window_full_.load()) res.Busy = true;
  return res;
}

bool TqzudpServer::LetOut(TsQueue& Queue) {
  bool full = false;
  bool any = false;
  std::lock_guard lock(flow_mu_);
  if (flows_.empty()) return false;
  TqzLocked<TsMemHash> list(sendlist_);
  for (auto f = flows_.begin(); f != flows_.end();) {
    TFlow& flow = f->second;
    // Only the fragments still missing an acknowledgement count; the
    // oldest of them marks the first message whose fragments may sit in
    // the receiver's slots.
    std::erase_if(flow.Flight, [&](const TFlight& x) {
      void* p = nullptr;
      return !list->Get(x.Seq, p) || static_cast<TSendRecord*>(p)->Acked;
    });
    while (!flow.Waiting.empty()) {
      const std::uint32_t seq = flow.Waiting.front();
      void* p = nullptr;
      if (!list->Get(seq, p)) {  // gone before it went out
        flow.Waiting.pop_front();
        continue;
      }
      auto* r = static_cast<TSendRecord*>(p);
      const std::uint32_t first = GetU32(r->Data + 15);
      const std::uint32_t base = flow.Flight.empty() ? first : flow.Flight.front().First;
      // The oldest message always goes whole, even when it has more
      // fragments than the window (never more than the receiver's slots).
      const bool room = flow.Flight.size() < kSendWindow || first == base;
      if (!room || seq - base >= kSlots) {
        full = true;
        break;
      }
      flow.Waiting.pop_front();
      if (!Queue.Push(seq)) {  // logged by the queue; the fragment is dropped
        list->Delete(seq);
        continue;
      }
      r->LetOut = 1;
      any = true;
      flow.Flight.push_back({seq, first});
    }
    if (flow.Waiting.empty() && flow.Flight.empty())
      f = flows_.erase(f);
    else
      ++f;
  }
  window_full_.store(full);
  return any;
}

std::int64_t TqzudpServer::NextDueIn() {
  TqzLocked<TsMemHash> list(sendlist_);
  if (list->Count() == 0) return -1;
  TqzHashPair* all = nullptr;
  const Integer n = list->GetAll(all);
  if (!all) return 1;  // cannot look: come back soon
  const Cardinal now = plat::GetTickCount();
  std::int64_t best = -1;
  for (Integer i = 0; i < n; ++i) {
    const auto* r = static_cast<const TSendRecord*>(all[i].Value);
    if (!r->LetOut) continue;  // waits for an acknowledgement, not a time
    const std::int32_t d = static_cast<std::int32_t>(r->Due - now);
    const std::int64_t in = d < 0 ? 0 : d;
    if (best < 0 || in < best) best = in;
  }
  TsMemHash::FreeAll(all);
  return best;
}

void TqzudpServer::SendStats() {
  const Cardinal now = plat::GetTickCount();
  if (now - last_stats_ < kStatsPeriodMs) return;
  last_stats_ = now;
  TStatsBlock b;
  b.LocalPort = GetPort();
  b.Received = st_received_.exchange(0) / 3;
  b.UnknownKind = st_other_.exchange(0) / 3;
  b.DataAccepted = st_accepted_.exchange(0) / 3;
  b.AcksSent = st_acks_.exchange(0) / 3;
  b.DatagramsSent = st_sent_.exchange(0) / 3;
  b.ReliableQueued = st_queued_.exchange(0) / 3;
  b.Resends = st_resends_.exchange(0) / 3;
  b.MaxTries = st_max_tries_.exchange(0);
  b.MaxPending = st_max_pending_.exchange(0);
  b.Pending = pending_.load();
  b.Tick = now;
  std::uint8_t block[kStatsSize];
  b.Write(block);
  if (IBaseudpServer2* s = sock_.load()) s->Send(plat::kIpv4Loopback, kStatsPort, block, kStatsSize);
}

lampudp::TStatsBlock TqzudpServer::StatsSnapshot() const {
  TStatsBlock b;
  b.Received = st_received_.load();
  b.UnknownKind = st_other_.load();
  b.DataAccepted = st_accepted_.load();
  b.AcksSent = st_acks_.load();
  b.DatagramsSent = st_sent_.load();
  b.ReliableQueued = st_queued_.load();
  b.Resends = st_resends_.load();
  b.MaxTries = st_max_tries_.load();
  b.Pending = pending_.load();
  b.MaxPending = st_max_pending_.load();
  return b;
}

Integer TqzudpServer::SendListCount() {
  TqzLocked<TsMemHash> list(sendlist_);
  return list->Count();
}

// ----- Work thread -----------------------------------------------------------------------

void TqzudpServer::WorkPass() { Pass(); }

TqzudpServer::TPassResult TqzudpServer::Pass() {
  TPassResult r;
  if (!sock_.load()) return r;
  SendStats();
  try {
    r = DoSend();
  } catch (const std::exception& e) {
    Log(std::string("TqzudpWorkThread  DoSend3 Error!! ") + e.what());
  }
  try {
    DoThreadLoop();
  } catch (const std::exception& e) {
    Log(std::string("TqzudpWorkThread DoThreadLoop Error!! ") + e.what());
  }
  return r;
}

void TqzudpServer::Wake() {
  {
    std::lock_guard lock(wake_mu_);
    wake_ = true;
  }
  wake_cv_.notify_one();
}

void TqzudpServer::Execute() {
  using std::chrono::milliseconds;
  for (;;) {
    std::int64_t wait_ms = 100;  // no socket yet
    bool again = false;
    if (IBaseudpServer2* s = sock_.load()) {
      const TPassResult r = Pass();
      // Sleep until the next fragment falls due or the next statistics
      // block, unless a due fragment may still wait further on in the queue; a
      // new fragment, an opening and destruction wake the thread early.
      const Cardinal now = plat::GetTickCount();
      const Cardinal since = now - last_stats_;
      wait_ms = since >= kStatsPeriodMs ? 0 : kStatsPeriodMs - since;
      if (r.Busy) {
        again = true;
      } else if (s->GetActive()) {
        const std::int64_t due = NextDueIn();
        if (due >= 0) wait_ms = std::min(wait_ms, due);
      }
    }
    std::unique_lock lock(wake_mu_);
    if (stop_) return;
    if (!again && !wake_ && wait_ms > 0)
      wake_cv_.wait_for(lock, milliseconds(wait_ms), [this] { return wake_ || stop_; });
    wake_ = false;
    if (stop_) return;
  }
}

// ----- Receiving -------------------------------------------------------------------------

void TqzudpServer::OnRead(void* Data, IBaseudpServer2*, Cardinal IP, Word Port, void* Buf,
                          Integer Size) {
  static_cast<TqzudpServer*>(Data)->DoRecv(IP, Port, static_cast<std::uint8_t*>(Buf), Size);
}

void TqzudpServer::OnJoined(void* Data, Cardinal IP, Word Port, const void* Buf, Integer Size) {
  static_cast<TqzudpServer*>(Data)->DoPack(IP, Port, Buf, Size);
}

void TqzudpServer::DoRecv(Cardinal IP, Word Port, std::uint8_t* Buf, Integer Size) {
  st_received_.fetch_add(1, std::memory_order_relaxed);
  if (!Buf || Size < 2) return;
  enc_.Decode(Buf[0], Buf + 1, Size - 1);
  const std::uint8_t type = Buf[1];
  try {
    if (type == kTypeData)
      DoDataPack(IP, Port, Buf, Size);
    else if (type == kTypeAck)
      DoAckPack(IP, Port, Buf, Size);
    else
      st_other_.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::exception& e) {
    LogFmt("TqzudpServer Port:%d Cmd:%d Message:%s", GetPort(), type, e.what());
  }
}

void TqzudpServer::DoDataPack(Cardinal IP, Word Port, std::uint8_t* Buf, Integer Size) {
  TDataHeader h;
  // The length field is read only from a datagram that can hold it.
  if (!h.Read(Buf, static_cast<std::size_t>(Size))) return;
  if (Size != h.Length + kOverhead) return;
  if (h.Span() >= kSlots || !h.InSpan()) {
    LogFmt("DoPack Error Span Port:%d Seq:%u First:%u Last:%u", GetPort(), h.Seq, h.First, h.Last);
    return;
  }
  TPackMng::TVerdict v;
  try {
    v = packs_.Store(IP, Port, h, Buf + kHeaderSize);
  } catch (const std::exception& e) {
    LogFmt("DoPack Error 4 Port:%d Message:%s", GetPort(), e.what());
    return;
  }
  if (v == TPackMng::TVerdict::Refused) return;  // no room: no acknowledgement either
  // Every copy of a reliable fragment is acknowledged, repeats included: the
  // first acknowledgement may have been lost.
  if (h.NeedAck != 0) {
    try {
      std::uint8_t ack[kAckSize] = {};
      ack[1] = kTypeAck;
      PutU32(ack + 2, h.Seq);
      if (RealSend(IP, Port, ack, kAckSize)) st_acks_.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::exception& e) {
      LogFmt("DoPack Error 1 Port:%d Message:%s", GetPort(), e.what());
    }
  }
  if (v == TPackMng::TVerdict::Duplicate) return;
  st_accepted_.fetch_add(1, std::memory_order_relaxed);
  // A one-fragment message goes out here; longer ones were handed over
  // whole by the store once complete.
  if (h.First == h.Last) {
    try {
      DoPack(IP, Port, Buf + kHeaderSize, h.Length);
    } catch (const std::exception& e) {
      LogFmt("DoPack Error 3 Port:%d Message:%s", GetPort(), e.what());
    }
  }
}

void TqzudpServer::DoAckPack(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size) {
  if (Size != kAckSize) return;
  const std::uint32_t seq = GetU32(Buf + 2);
  TqzLocked<TsMemHash> list(sendlist_);
  void* p = nullptr;
  if (!list->Get(seq, p)) return;
  auto* r = static_cast<TSendRecord*>(p);
  // Only the address the fragment went to may acknowledge it.
  if (r->IP != IP || r->Port != Port) return;
  r->Acked = 1;
  // Fragments waiting for the window may go now.
  if (window_full_.exchange(false)) Wake();
}

void TqzudpServer::DoPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  TOnPack cb;
  void* data;
  {
    std::lock_guard lock(cb_mu_);
    cb = on_pack_;
    data = on_pack_data_;
  }
  if (!cb) return;
  try {
    cb(data, IP, Port, Buf, Size);
  } catch (...) {
    // The callback's own failure is its own business.
  }
}

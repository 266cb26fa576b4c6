/*
 * Carries messages over UDP by cutting them into numbered chunks, scrambling each datagram and
 * resending chunks that need an acknowledgement until it comes or their tries run out. SendPack
 * transmits the other messages at once and puts these into table_, which ResendPass works through
 * in timed passes driven by WorkLoop. Incoming datagrams go from Receive to DoPack or DoAck, and
 * finished messages reach the user's callback through ProcudpPack. mu_ guards the table, the queue
 * and the per-destination state, open_mu_ the opening, cb_mu_ the callback and wake_mu_ the
 * thread's sleep. One of the Open methods must attach a transport before SetActive.
 */
#include "uv4PackUdpServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <stdexcept>

#include "clock.h"
#include "log.h"
#include "net.h"
#include "uBufferEnc.h"
#include "uv4Factory.h"

#include "qnUdpServerC.h"
#include "uv4idudpServer.h"

namespace {

using namespace packudp;

// Copying the bytes gives the same memory layout on hosts of either byte order.
Cardinal Loopback() {
  const std::uint8_t b[4] = {127, 0, 0, 1};  // network byte order
  Cardinal v;
  std::memcpy(&v, b, 4);
  return v;
}

// One generator per thread, because RealSend runs on sending, receiving and work threads and the
// generator has no lock of its own.
std::uint8_t RandomSeed() {
  thread_local std::minstd_rand rng{std::random_device{}()};
  return static_cast<std::uint8_t>(rng() % 255);  // 0..254
}

void Log(const char* fmt, auto... args) {
  char line[600];
  std::snprintf(line, sizeof line, fmt, args...);
  plat::LogLine(line);
}

// A failed exchange reloads cur, so the loop ends either when v is stored or when another thread
// has stored something at least as large.
void RaiseMax(std::atomic<std::int32_t>& m, std::int32_t v) {
  std::int32_t cur = m.load(std::memory_order_relaxed);
  while (v > cur && !m.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

std::uint64_t Now64() { return plat::GetTickCount64(); }

}  // namespace

Tv4PackUdpServer::Tv4PackUdpServer(TWorkMode mode)
    : reassembly_(&Tv4PackUdpServer::OnReassembled, this, &Now64),
      key_(TBufferEncKey::Default()),
      rx_(65536),
      threaded_(mode == TWorkMode::Threaded) {}

// StopWork does nothing more if Release already ended the thread. The transport is closed before
// its hook is cleared, and the raw pointer is cleared before the owning reference goes, so
// transport_ptr_ never outlives what it points to.
Tv4PackUdpServer::~Tv4PackUdpServer() {
  StopWork();
  if (transport_) {
    try {
      transport_->SetActive(false);
      transport_->SetOnRead(nullptr, nullptr);
    } catch (...) {
    }
    transport_ptr_.store(nullptr);
    transport_.reset();
  }
  reassembly_.ClearAll();
}

// Starting the thread here and not in the constructor keeps it from running on a half-built
// object, for instance one whose derived part does not exist yet.
std::int32_t Tv4PackUdpServer::AddRef() {
  const std::int32_t refs = TIntfImpl<Iv4PackUdpServer>::AddRef();
  // The first reference is taken once the object is whole.
  if (refs == 1) StartWork();
  return refs;
}

// The thread has to stop before the count reaches zero, while the whole object still exists; in
// the destructor any derived part would already be gone.
std::int32_t Tv4PackUdpServer::Release() {
  // The caller's is the only reference: no one else can take one now.
  if (RefCount() == 1) StopWork();
  return TIntfImpl<Iv4PackUdpServer>::Release();
}

void Tv4PackUdpServer::StartWork() {
  if (!threaded_ || worker_.joinable()) return;
  {
    std::lock_guard lock(wake_mu_);
    if (stop_) return;  // never again once stopped
  }
  // The lambda holds its own copy of let_go_, so the flag stays readable after the object is
  // destroyed from within a hook on this thread.
  worker_ = std::thread([this, let_go = let_go_] { WorkLoop(*let_go); });
}

// May be called repeatedly: after a join or a detach the thread is no longer joinable and the call
// returns early. stop_ is never reset, so a stopped object cannot start its thread again.
void Tv4PackUdpServer::StopWork() {
  {
    std::lock_guard lock(wake_mu_);
    stop_ = true;
    wake_ = true;
  }
  wake_cv_.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    // The last reference went in a hook on the work thread: it cannot wait
    // for itself, so it is let go and ends once the hook returns.
    let_go_->store(true);
    worker_.detach();
  } else {
    worker_.join();
  }
}

// ----- Interface ------------------------------------------------------------

Word Tv4PackUdpServer::GetPort() {
  Iv4BaseudpServer* t = transport_ptr_.load();
  return t ? t->GetPort() : 0;
}

void Tv4PackUdpServer::SetPort(Word Port) {
  if (Iv4BaseudpServer* t = transport_ptr_.load()) t->SetPort(Port);
}

// Unlike the other accessors, which fall back to 0, false or no action, this one throws when no
// transport is attached. Setting the current state again returns early and keeps the reassembly
// state.
void Tv4PackUdpServer::SetActive(Boolean Value) {
  Iv4BaseudpServer* t = transport_ptr_.load();
  if (!t) throw std::runtime_error("qzudp7 Not Inited");
  if (Value == t->GetActive()) return;
  if (Value) {
    // Peers' state goes before the receive thread starts, never under it.
    reassembly_.ClearAll();
    t->SetActive(true);
  } else {
    t->SetActive(false);  // joins the receive thread
    reassembly_.ClearAll();
  }
  Wake();
}

Boolean Tv4PackUdpServer::GetActive() {
  Iv4BaseudpServer* t = transport_ptr_.load();
  return t ? t->GetActive() : false;
}

// Callback and Data change together under the lock, so a delivery never pairs one callback with
// another's data. A delivery that has already copied the old pair may still be calling it when
// this returns.
void Tv4PackUdpServer::SetOnPack(TOnUdpRead Callback, void* Data) {
  std::lock_guard lock(cb_mu_);
  on_pack_ = Callback;
  on_pack_data_ = Data;
}

void Tv4PackUdpServer::GetOnPack(TOnUdpRead& Callback, void*& Data) {
  std::lock_guard lock(cb_mu_);
  Callback = on_pack_;
  Data = on_pack_data_;
}

Boolean Tv4PackUdpServer::GetBusy() { return busy_.load(); }

// Busy makes WorkLoop rest 1 ms between passes instead of up to 50; the wake ends a longer rest
// already under way.
void Tv4PackUdpServer::SetBusy(Boolean Value) {
  busy_.store(Value);
  if (Value) Wake();
}

// A second call changes nothing, not even the interval. The interval is held to 100..300 ms, so 20
// becomes 100 and 1000 becomes 300.
void Tv4PackUdpServer::Open(Integer ResendIntervalMs) {
  std::lock_guard lock(open_mu_);
  if (transport_) return;
  budget_.store(15);
  interval_.store(std::clamp<Integer>(ResendIntervalMs, 100, 300));
  TIntf<Iv4BaseudpServer> t;
  __Get_qn_udp_ServerC(t.put());
  // The receive buffer holds as many full data datagrams as its recorded
  // size does in payload bytes.
  if (t) static_cast<Tv4QnUdpServerC*>(t.get())->Socket().SetRecvBufDatagram(packudp::kDataRoom);
  Attach(std::move(t));
}

// Takes a transport supplied by the caller and uses the interval and budget as given, without the
// clamping done in Open.
void Tv4PackUdpServer::OpenOn(TIntf<Iv4BaseudpServer> Transport, Integer ResendIntervalMs,
                              Integer PassBudget) {
  std::lock_guard lock(open_mu_);
  if (transport_) return;
  budget_.store(PassBudget);
  interval_.store(ResendIntervalMs);
  Attach(std::move(Transport));
}

// Callers hold open_mu_. The read hook is set before the pointer is published, so a thread that
// sees the transport through transport_ptr_ sees one already wired to this object. The wake ends
// the one-second rest WorkLoop takes while there is no transport.
void Tv4PackUdpServer::Attach(TIntf<Iv4BaseudpServer> t) {
  if (!t) {
    Log("Tv4PackUdpServer.Open Error:%s", "no transport");
    return;
  }
  t->SetOnRead(&Tv4PackUdpServer::OnTransportRead, this);
  transport_ = t;
  transport_ptr_.store(t.get());
  Wake();
}

// The settings are stored before the check for a transport, so a call on an open server still
// changes its interval and budget. A wrong Guard makes the call do nothing.
void Tv4PackUdpServer::OpenEx(Cardinal Guard, Integer ResendIntervalMs, Integer Reserved,
                              Integer PassBudget, Integer Stored) {
  if (Guard != PackUdpOpenExGuard) return;
  std::lock_guard lock(open_mu_);
  interval_.store(ResendIntervalMs);
  stored_a_ = Reserved;
  budget_.store(PassBudget);
  stored_b_ = Stored;
  if (transport_) return;
  TIntf<Iv4BaseudpServer> t;
  __Get_id_udp_Server(t.put());
  Attach(std::move(t));
}

void Tv4PackUdpServer::SetRemote(Cardinal IP, Word Port) {
  // Address and port share one 64-bit value, the port in bits 32 to 47, so DoPack reads a matching
  // pair with a single atomic load.
  remote_.store(static_cast<std::uint64_t>(IP) | (static_cast<std::uint64_t>(Port) << 32));
}

// Passes the bytes to the transport as they are: no header, no scrambling, no chunks and no count
// in the statistics.
void Tv4PackUdpServer::SendRaw(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  if (Iv4BaseudpServer* t = transport_ptr_.load()) t->Send(IP, Port, Buf, Size);
}

void Tv4PackUdpServer::SendPack(Cardinal IP, Word Port, const void* Buf, Integer Size,
                                Integer AckTries) {
  if (!transport_ptr_.load() || !Buf || Size <= 0) return;
  // Rounds up to whole chunks: 2000 bytes give 2 + 1 = 3 chunks of 900, 900 and 200 bytes. The
  // limit of 101 chunks allows 90,900 bytes.
  const std::uint32_t n =
      static_cast<std::uint32_t>(Size / kChunkSize + (Size % kChunkSize > 0 ? 1 : 0));
  if (n > kMaxChunks) {
    // The receiver could never put it together again.
    Log("Tv4PackUdpServer.SendPack refused: %d bytes is more than %u chunks", Size,
        kMaxChunks);
    return;
  }
  const auto* src = static_cast<const std::uint8_t*>(Buf);
  // AckTries of 1 or less means send once and forget. Larger values give the total number of
  // transmissions, cut to what the 16-bit counter holds.
  const bool reliable = AckTries > 1;
  const std::int16_t max_tries = static_cast<std::int16_t>(std::min<Integer>(AckTries, 32767));
  const Cardinal tick = plat::GetTickCount();

  TPackUdpHeader h;
  h.NeedAck = reliable ? 1 : 0;
  h.Tick = tick;
  // Numbers are reserved atomically: SendPack runs on several threads.
  auto reserve = [&] {
    // With seq_ at 10, a message of 3 chunks gets numbers 11 to 13 and leaves seq_ at 13. The
    // numbers of one message are always consecutive, which the receiver's span check relies on.
    h.PackID = pack_id_.fetch_add(1) + 1;
    h.FirstSeq = seq_.fetch_add(n) + 1;
    h.LastSeq = h.FirstSeq + n - 1;
  };

  // These chunks go out on the caller's thread straight away; they take no part in the table, the
  // send window or the pass budget.
  if (!reliable) {
    reserve();
    const std::uint32_t first = h.FirstSeq;
    std::uint8_t dg[kDataRoom];
    for (std::uint32_t i = 0; i < n; ++i) {
      const Integer off = static_cast<Integer>(i) * kChunkSize;
      const auto len = static_cast<std::uint16_t>(std::min(kChunkSize, Size - off));
      h.Seq = first + i;
      h.Size = len;
      h.Write(dg);
      std::memcpy(dg + kHeaderSize, src + off, len);
      dg[kHeaderSize + len] = 0;
      RealSend(IP, Port, dg, len + 26u);
    }
    return;
  }

  const std::uint64_t now = Now64();
  std::size_t count = 0;
  char refused[200] = {};
  {
    std::lock_guard lock(mu_);
    const std::uint64_t key = DestKey(IP, Port);
    const auto w = waiting_.find(key);
    const std::size_t waiting = w == waiting_.end() ? 0 : w->second;
    // Both limits are tested for the message as a whole before anything is stored, so a message is
    // queued completely or not at all.
    if (waiting + n > max_waiting_dest_ || table_.size() + n > max_waiting_) {
      // No numbers are spent on a refused message.
      refused_chunks_ += n;
      std::snprintf(refused, sizeof refused,
                    "Tv4PackUdpServer.SendPack refused: %zu chunks wait for %s:%d, %zu in all (%llu refused so far)",
                    waiting, plat::Ipv4ToText(IP).c_str(), Port, table_.size(),
                    static_cast<unsigned long long>(refused_chunks_));
    } else {
      // Reserving under mu_ puts the numbers into each destination's Fresh list in the order they
      // were handed out, which the window test in ResendPass depends on.
      reserve();
      const std::uint32_t first = h.FirstSeq;
      waiting_[key] += n;
      for (std::uint32_t i = 0; i < n; ++i) {
        const Integer off = static_cast<Integer>(i) * kChunkSize;
        const auto len = static_cast<std::uint16_t>(std::min(kChunkSize, Size - off));
        h.Seq = first + i;
        h.Size = len;
        TResendRecord& r = table_[h.Seq];
        // The record keeps the finished datagram unscrambled; RealSend scrambles a copy with a new
        // seed on every transmission.
        h.Write(r.Data);
        std::memcpy(r.Data + kHeaderSize, src + off, len);
        r.Data[kHeaderSize + len] = 0;
        r.IP = IP;
        r.Port = Port;
        r.Len = len + 26u;
        r.Due = now;
        r.MaxTries = max_tries;
        r.Tries = 0;
      }
      // Chunks wait in Fresh and enter the due queue only once ResendPass has transmitted them for
      // the first time.
      TDest& d = dests_[key];
      for (std::uint32_t i = 0; i < n; ++i) d.Fresh.push_back(first + i);
      count = table_.size();
      pending_.store(static_cast<std::int32_t>(count));
    }
  }
  if (refused[0]) {
    refused_log_.Line(refused);  // outside the lock: the sink may be slow
    return;
  }
  st_queued_.fetch_add(static_cast<std::int32_t>(n), std::memory_order_relaxed);
  RaiseMax(st_max_pending_, static_cast<std::int32_t>(count));
  Wake();
}

// Reads the running counters without resetting them, so they cover the time since StatsStep last
// cleared them. LocalPort and Tick stay 0.
packudp::TPackUdpStats Tv4PackUdpServer::StatsSnapshot() const {
  TPackUdpStats s;
  s.Received = st_received_.load();
  s.UnknownKind = st_unknown_.load();
  s.DataAccepted = st_accepted_.load();
  s.AcksSent = st_acks_.load();
  s.DatagramsSent = st_sent_.load();
  s.ReliableQueued = st_queued_.load();
  s.Resends = st_resends_.load();
  s.MaxTries = st_max_tries_.load();
  s.Pending = pending_.load();
  s.MaxPending = st_max_pending_.load();
  return s;
}

std::size_t Tv4PackUdpServer::PendingCount() const {
  std::lock_guard lock(mu_);
  return table_.size();
}

// Zero leaves the limit concerned as it is. Chunks already waiting stay queued even if they exceed
// a lowered limit.
void Tv4PackUdpServer::SetSendLimits(std::size_t PerDestination, std::size_t Total) {
  std::lock_guard lock(mu_);
  if (PerDestination) max_waiting_dest_ = PerDestination;
  if (Total) max_waiting_ = Total;
}

std::uint64_t Tv4PackUdpServer::RefusedChunks() const {
  std::lock_guard lock(mu_);
  return refused_chunks_;
}

// Callers hold mu_. Records must leave the table through here, or the destination's waiting count
// would stay too high and SendPack would refuse messages too early.
void Tv4PackUdpServer::EraseRecord(std::unordered_map<std::uint32_t, TResendRecord>::iterator it) {
  const auto w = waiting_.find(DestKey(it->second.IP, it->second.Port));
  if (w != waiting_.end() && --w->second == 0) waiting_.erase(w);
  table_.erase(it);
}

// ----- Sending ----------------------------------------------------------------

bool Tv4PackUdpServer::RealSend(Cardinal IP, Word Port, const std::uint8_t* Buf,
                                std::uint32_t Len) {
  // False means the datagram was not handed over; true says only that the transport's Send
  // returned, not that anything arrived.
  if (IP == 0 || Port == 0 || Len == 0) return false;
  if (Len > static_cast<std::uint32_t>(kMaxDatagram)) {
    ServerLog("realsend Error size too big");
    return false;
  }
  Iv4BaseudpServer* t = transport_ptr_.load();
  if (!t) return false;
  try {
    std::uint8_t out[kMaxDatagram];
    // Scrambling works in place, so it runs on a copy and a stored record stays usable for the
    // next try. Byte 0 carries the seed in the clear because the receiver needs it to unscramble
    // the rest.
    std::memcpy(out, Buf, Len);
    out[0] = RandomSeed();
    BufferEncode(key_, out[0], out + 1, static_cast<std::int32_t>(Len - 1));
    t->Send(IP, Port, out, static_cast<Integer>(Len));
    st_sent_.fetch_add(1, std::memory_order_relaxed);
    return true;
  } catch (...) {
    return false;
  }
}

// Sends a plain, unscrambled text line to the log port on the local host. snprintf returns the
// untruncated length, hence the cut to the 699 characters the buffer can hold.
void Tv4PackUdpServer::ServerLog(const char* text) {
  Iv4BaseudpServer* t = transport_ptr_.load();
  if (!t) return;
  const plat::DateTimeParts p = plat::NowParts();
  char line[700];
  const int n = std::snprintf(line, sizeof line, "%02d-%02d-%02d %02d:%02d:%02d %s",
                              p.year % 100, p.month, p.day, p.hour, p.minute, p.second, text);
  if (n > 0)
    t->Send(Loopback(), kLogPort, line, std::min<Integer>(n, static_cast<Integer>(sizeof line) - 1));
}

// Callers hold mu_. Acknowledged chunks are not searched for in the queue; their entries are
// discarded here once they reach the top, recognised by a missing record or a different due time.
// The pointer is valid only until the queue changes, so ResendPass copies Seq before popping.
const Tv4PackUdpServer::TDue* Tv4PackUdpServer::PeekDue() {
  while (!queue_.empty()) {
    const TDue& top = queue_.top();
    auto it = table_.find(top.Seq);
    if (it != table_.end() && it->second.Due == top.Due) return &top;
    queue_.pop();  // acknowledged or dropped meanwhile
  }
  return nullptr;
}

bool Tv4PackUdpServer::ResendPass() {
  const std::uint64_t now = Now64();
  const Integer interval = interval_.load();
  const Integer budget = budget_.load();
  if (budget < 0) return false;
  // A budget of 15 allows 16 datagrams per pass and 0 allows one; a negative budget has already
  // stopped the pass.
  const std::size_t limit = static_cast<std::size_t>(budget) + 1;
  const std::uint64_t wait = static_cast<std::uint64_t>(std::max<Integer>(interval, 0));
  batch_.clear();
  std::int32_t max_tries = 0;
  bool more = false;
  bool window_full = false;
  {
    std::lock_guard lock(mu_);
    // Transmits r (taken from the table at it) and keeps or drops it.
    auto transmit = [&](std::unordered_map<std::uint32_t, TResendRecord>::iterator it) {
      TResendRecord& r = it->second;
      r.Tries = static_cast<std::int16_t>(r.Tries + 1);
      // Each try waits one millisecond longer than the one before: at an interval of 100, the
      // first retry is due after 101 ms and the second 102 ms after that.
      r.Due = now + wait + static_cast<std::uint64_t>(r.Tries);
      TOutgoing& o = batch_.emplace_back();
      // The datagram is copied because the record may be erased a few lines below, while the
      // sending happens after the lock is released.
      std::memcpy(o.Data, r.Data, r.Len);
      o.IP = r.IP;
      o.Port = r.Port;
      o.Len = r.Len;
      max_tries = std::max<std::int32_t>(max_tries, r.Tries);
      // The last permitted try drops the record at once without waiting for an answer, so MaxTries
      // 3 means three transmissions. While the table holds more than kOverload records, the sixth
      // try is already the last.
      if (r.Tries >= r.MaxTries || (table_.size() > kOverload && r.Tries >= 6))
        EraseRecord(it);
      else
        queue_.push({r.Due, it->first});
    };
    // Resends first, oldest due first.
    while (batch_.size() < limit) {
      const TDue* top = PeekDue();
      if (!top || top->Due > now) break;
      const std::uint32_t seq = top->Seq;
      queue_.pop();
      transmit(table_.find(seq));
    }
    // Then first transmissions, each destination within its window.
    for (auto d = dests_.begin(); d != dests_.end();) {
      // Flight lists transmitted chunks in sequence order. Removing finished ones from its front
      // moves the window forward to the oldest chunk still in the table.
      TDest& dest = d->second;
      while (!dest.Flight.empty() && !table_.contains(dest.Flight.front())) dest.Flight.pop_front();
      while (!dest.Fresh.empty()) {
        const std::uint32_t seq = dest.Fresh.front();
        auto it = table_.find(seq);
        if (it == table_.end()) {  // dropped before it went out
          dest.Fresh.pop_front();
          continue;
        }
        // The distance is unsigned, so it stays right when the numbers wrap past 2^32. With 100 as
        // the oldest outstanding chunk, numbers below 100 + kSendWindow may go; one lost chunk
        // therefore holds back later ones until it is acknowledged or dropped.
        if (!dest.Flight.empty() && seq - dest.Flight.front() >= kSendWindow) {
          window_full = true;
          break;
        }
        if (batch_.size() >= limit) {
          more = true;
          break;
        }
        dest.Fresh.pop_front();
        dest.Flight.push_back(seq);
        transmit(it);
      }
      if (dest.Fresh.empty() && dest.Flight.empty())
        d = dests_.erase(d);
      else
        ++d;
    }
    // A full batch may have left overdue resends behind; reporting them makes WorkLoop come back
    // after 1 ms.
    if (batch_.size() >= limit) {
      const TDue* top = PeekDue();
      if (top && top->Due <= now) more = true;
    }
    pending_.store(static_cast<std::int32_t>(table_.size()));
  }
  window_full_.store(window_full);
  // Scrambling and sending happen outside the lock.
  for (const TOutgoing& o : batch_) RealSend(o.IP, o.Port, o.Data, o.Len);
  // Counts every datagram of the batch, first transmissions included.
  st_resends_.fetch_add(static_cast<std::int32_t>(batch_.size()), std::memory_order_relaxed);
  RaiseMax(st_max_tries_, max_tries);
  return more;
}

// ----- Receiving ----------------------------------------------------------------

void STDCALL Tv4PackUdpServer::OnTransportRead(void* Data, Cardinal IP, Word Port,
                                               const void* Buf, Integer Size) {
  static_cast<Tv4PackUdpServer*>(Data)->Receive(IP, Port, Buf, Size);
}

void STDCALL Tv4PackUdpServer::OnReassembled(void* Target, Cardinal IP, Word Port,
                                             const void* Buf, Integer Size) {
  static_cast<Tv4PackUdpServer*>(Target)->ProcudpPack(IP, Port, Buf, Size);
}

// Runs for each datagram the transport delivers. It needs at least two bytes, the seed and the
// kind, and decodes in rx_ because Buf is read-only. rx_ is shared by all calls, so they must not
// overlap.
void Tv4PackUdpServer::Receive(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  st_received_.fetch_add(1, std::memory_order_relaxed);
  if (!Buf || Size < 2 || static_cast<std::size_t>(Size) > rx_.size()) return;
  std::uint8_t kind = 0;
  try {
    std::uint8_t* b = rx_.data();
    std::memcpy(b, Buf, static_cast<std::size_t>(Size));
    BufferDecode(key_, b[0], b + 1, Size - 1);
    kind = b[1];
    switch (kind) {
      case kKindData:
        DoPack(IP, Port, b, Size);
        break;
      case kKindAck:
        DoAck(IP, Port, b, Size);
        break;
      default:
        st_unknown_.fetch_add(1, std::memory_order_relaxed);
        break;
    }
  } catch (const std::exception& e) {
    char text[400];
    std::snprintf(text, sizeof text, "Tudp Port:%d Cmd:%d Message:%s", GetPort(), kind, e.what());
    ServerLog(text);
  }
}

void Tv4PackUdpServer::DoPack(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size) {
  try {
    TPackUdpHeader h;
    if (!h.Read(Buf, static_cast<std::size_t>(Size))) return;
    // The length has to match exactly: a Size field of 200 requires a datagram of 226 bytes, which
    // is header, payload and the spare byte.
    if (static_cast<std::size_t>(Size) != h.Size + 26u) return;
    const std::uint64_t remote = remote_.load();
    const auto rip = static_cast<Cardinal>(remote);
    const auto rport = static_cast<Word>(remote >> 32);
    // A remote address of 0 accepts every sender; otherwise both address and port must match.
    if (rip != 0 && (IP != rip || Port != rport)) return;
    // A chunk outside its own message is malformed: not acknowledged.
    if (!h.SpanValid()) return;
    // Acknowledge only what can be kept: the sender then tries again later
    // instead of believing it delivered.
    if (!reassembly_.IsDuplicate(IP, Port, h.Tick, h.Seq) &&
        !reassembly_.CanStore(IP, Port, h.Seq, h.FirstSeq, h.LastSeq, h.Size))
      return;
    // Duplicates get this far on purpose: a repeated chunk may mean that the earlier
    // acknowledgement was lost. The acknowledgement goes out twice against loss, and DoAck ignores
    // a copy whose record is already gone. The counter rises once per pair.
    if (h.NeedAck == 1) {
      std::uint8_t ack[kAckSize];
      WriteAck(ack, h.Seq);
      RealSend(IP, Port, ack, kAckSize);
      RealSend(IP, Port, ack, kAckSize);
      st_acks_.fetch_add(1, std::memory_order_relaxed);
    }
    if (reassembly_.IsDuplicate(IP, Port, h.Tick, h.Seq)) return;
    st_accepted_.fetch_add(1, std::memory_order_relaxed);
    reassembly_.AddPack(IP, Port, Buf, Size);
    // A one-chunk message is complete already and is delivered straight from this datagram; longer
    // ones arrive through OnReassembled.
    if (h.LastSeq == h.FirstSeq) ProcudpPack(IP, Port, Buf + kHeaderSize, h.Size);
  } catch (const std::exception& e) {
    Log("Tv4PackUdpServer.DoPack Error:%s", e.what());
  }
}

void Tv4PackUdpServer::DoAck(Cardinal IP, Word Port, const std::uint8_t* Buf, Integer Size) {
  if (Size != kAckSize) return;
  const std::uint32_t seq = GetU32(Buf + 2);
  bool opened = false;
  {
    std::lock_guard lock(mu_);
    auto it = table_.find(seq);
    // Only the address the chunk went to may acknowledge it.
    if (it == table_.end() || it->second.IP != IP || it->second.Port != Port) return;
    EraseRecord(it);
    pending_.store(static_cast<std::int32_t>(table_.size()));
    // The exchange lets only the first acknowledgement after a full window wake the thread; the
    // next pass sets the flag again if the window is still full.
    opened = window_full_.exchange(false);
  }
  if (opened) Wake();  // chunks waiting for the window may go now
}

// The pair is copied and the lock released before the call, so the callback may itself use
// SetOnPack without deadlock. Its exceptions end here and do not reach the receive path.
void Tv4PackUdpServer::ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  TOnUdpRead cb;
  void* data;
  {
    std::lock_guard lock(cb_mu_);
    cb = on_pack_;
    data = on_pack_data_;
  }
  if (!cb) return;
  try {
    cb(data, IP, Port, Buf, Size);
  } catch (const std::exception& e) {
    Log("Tudp ProcudpPack Error Port:%d Message:%s", GetPort(), e.what());
  } catch (...) {
    Log("Tudp ProcudpPack Error Port:%d Message:%s", GetPort(), "unknown exception");
  }
}

// ----- Work thread ----------------------------------------------------------------

void Tv4PackUdpServer::StatsStep() {
  Iv4BaseudpServer* t = transport_ptr_.load();
  if (!t || !t->GetActive()) return;  // periods run while the socket is open
  const std::uint64_t now = Now64();
  if (last_stats_ != 0 && now - last_stats_ < 3000) return;
  // 0 is reserved for "no block sent yet", so a clock reading of 0 is stored as 1.
  last_stats_ = now == 0 ? 1 : now;
  TPackUdpStats s;
  s.LocalPort = t->GetPort();
  s.Received = st_received_.exchange(0) / 3;
  s.UnknownKind = st_unknown_.exchange(0) / 3;
  s.DataAccepted = st_accepted_.exchange(0) / 3;
  s.AcksSent = st_acks_.exchange(0) / 3;
  s.DatagramsSent = st_sent_.exchange(0) / 3;
  s.ReliableQueued = st_queued_.exchange(0) / 3;
  s.Resends = st_resends_.exchange(0) / 3;
  s.MaxTries = st_max_tries_.exchange(0);
  s.Pending = pending_.load();
  s.MaxPending = st_max_pending_.exchange(0);
  s.Tick = plat::GetTickCount();
  std::uint8_t block[kStatsSize];
  s.Write(block);
  t->Send(Loopback(), kStatsPort, block, kStatsSize);
}

// wake_ remains set if the thread is in the middle of a pass, so the following rest is skipped and
// the wake is not lost.
void Tv4PackUdpServer::Wake() {
  {
    std::lock_guard lock(wake_mu_);
    if (pacing_) return;  // the next pass comes within a millisecond anyway
    wake_ = true;
  }
  wake_cv_.notify_one();
}

// One round of work: statistics, transmissions while the socket is open, then the idle hook, which
// also runs while it is closed. The hook comes last because it may release the object; only the
// local result is used after it.
bool Tv4PackUdpServer::WorkPass() {
  Iv4BaseudpServer* t = transport_ptr_.load();
  if (!t) return false;
  bool more = false;
  try {
    StatsStep();
    if (t->GetActive()) more = ResendPass();
    DoIdle();
  } catch (const std::exception& e) {
    Log("TqzudpWorkThread Error:%s", e.what());
  } catch (...) {
  }
  return more;
}

void Tv4PackUdpServer::WorkLoop(const std::atomic<bool>& let_go) {
  using std::chrono::milliseconds;
  for (;;) {
    std::int64_t wait_ms = 1000;  // no transport yet
    bool more = false;
    const auto pass_start = std::chrono::steady_clock::now();
    if (Iv4BaseudpServer* t = transport_ptr_.load()) {
      more = WorkPass();
      // This must stay the first step after WorkPass, since with the flag set no member may be
      // touched any more.
      if (let_go.load()) return;  // the object ended in its idle hook
      // How long to rest: 1 ms between passes while more is due than one
      // pass may send, or while the owner is busy; otherwise until the next
      // chunk falls due or the next statistics block, 50 ms at most. New
      // chunks and acknowledgements that open a window wake the thread.
      wait_ms = 50;
      const bool active = t->GetActive();
      const std::uint64_t now = Now64();
      if (active) {
        std::lock_guard lock(mu_);
        if (const TDue* top = PeekDue())
          wait_ms = top->Due <= now ? 1 : std::min<std::int64_t>(wait_ms, static_cast<std::int64_t>(top->Due - now));
      }
      if (active && (more || busy_.load())) wait_ms = 1;
      if (active && last_stats_ != 0) {
        const std::uint64_t next_stats = last_stats_ + 3000;
        // The nearer event decides: a chunk due in 20 ms and a statistics block due in 12 ms give
        // a rest of 12 ms.
        wait_ms = std::min<std::int64_t>(
            wait_ms, next_stats > now ? static_cast<std::int64_t>(next_stats - now) : 1);
      }
      wait_ms = std::max<std::int64_t>(wait_ms, 1);
    }
    std::unique_lock lock(wake_mu_);
    if (stop_) return;
    // Set only for this rest, so that Wake calls from busy senders do not break the 1 ms beat.
    // StopWork sets its flags directly and still ends the rest.
    pacing_ = more;
    // Passes keep a steady 1 ms beat while there is more to send, however
    // long the pass itself took.
    if (!wake_)
      wake_cv_.wait_until(lock, pass_start + milliseconds(wait_ms), [this] { return wake_ || stop_; });
    wake_ = false;
    pacing_ = false;
    if (stop_) return;
  }
}

extern "C" __attribute__((visibility("default"))) void __Get_PackUdp_Server_Class(
    Iv4PackUdpServer** out) {
  v4Deliver<Tv4PackUdpServer>(out, "__Get_PackUdp_Server_Class");
}

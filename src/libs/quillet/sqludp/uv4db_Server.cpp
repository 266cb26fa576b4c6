/*
 * Answers SQL requests that arrive as datagrams, using a queue, a set of worker threads and a pool
 * of database connections. DeferCmd copies a request into queue_, WorkLoop takes it out, and DoCmd
 * parses it, checks the login, borrows a connection through CheckOut, runs the statement and gives
 * the connection back through CheckIn. queue_mu_ guards the queue and the running count, pool_mu_
 * the connections, and limits and login data have locks of their own. Shutting down relies on
 * order: raise cancel_, stop receiving, clear the queue, then interrupt what still runs.
 */
#include "uv4db_Server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "db.h"
#include "log.h"
#include "text.h"
#include "uXmlTable.h"
#include "uv4Factory.h"

namespace {

// Values of one result kept in memory before it is given up as too large;
// far above what compresses into one response.
constexpr std::size_t kMaxResultBytes = 8u << 20;

// Built byte by byte, so p needs no alignment and the host's byte order doesn't matter: 01 02 00
// 00 gives 1 + 2 * 256 = 513.
Cardinal GetU32(const Byte* p) {
  return static_cast<Cardinal>(p[0]) | (static_cast<Cardinal>(p[1]) << 8) |
         (static_cast<Cardinal>(p[2]) << 16) | (static_cast<Cardinal>(p[3]) << 24);
}
void PutU32(Byte* p, Cardinal v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(v >> (8 * i));
}

// Expects ip in network byte order, as s_addr holds it. The zeroed buffer makes a failed
// conversion come out as an empty string.
std::string IpText(Cardinal ip) {
  char buf[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = ip;
  ::inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// The server's log line: "Tv4db_Server" directly followed by the text.
void DbLog(const std::string& text) { plat::LogLine("Tv4db_Server" + text); }

// snprintf cuts a line at 1023 characters, so long exception texts are shortened rather than
// overrunning the buffer.
void LogF(const char* fmt, auto... args) {
  char line[1024];
  std::snprintf(line, sizeof line, fmt, args...);
  plat::LogLine(line);
}

}  // namespace

namespace dbudp {

TDbRequestStatus ReadRequest(const void* buf, Integer len, TDbRequest& r) {
  if (!buf || len < kRequestOverhead) return TDbRequestStatus::TooShort;
  const auto* p = static_cast<const Byte*>(buf);
  if (p[0] != kKindRequest) return TDbRequestStatus::NotRequest;
  // A size of 0x80000000 or more turns negative in the signed type and is refused before it is
  // compared.
  const auto xml_size = static_cast<Integer>(GetU32(p + 76));
  if (xml_size < 0) return TDbRequestStatus::BadXmlSize;
  // The size must match exactly, not just fit: the 83 bytes are the 80 before the document and 3
  // spare after it, so a 100-byte request must state 17.
  if (len - kRequestOverhead != xml_size) return TDbRequestStatus::SizeMismatch;
  // Each length byte is followed by 32 bytes of text (9 to 40 and 42 to 73); a larger length would
  // read into the next field.
  if (p[8] > kShortStringMax || p[41] > kShortStringMax) return TDbRequestStatus::BadShortString;
  r.Mode = p[1];
  r.UserID = GetU32(p + 4);
  r.UserPass.assign(reinterpret_cast<const char*>(p + 9), p[8]);
  r.AgentPass.assign(reinterpret_cast<const char*>(p + 42), p[41]);
  r.Xml = std::string_view(reinterpret_cast<const char*>(p + kXmlOffset),
                           static_cast<std::size_t>(xml_size));
  return TDbRequestStatus::Ok;
}

std::vector<Byte> WriteRequest(Byte mode, Cardinal user_id, std::string_view user_pass,
                               std::string_view agent_pass, std::string_view xml) {
  if (user_pass.size() > kShortStringMax || agent_pass.size() > kShortStringMax ||
      xml.size() > static_cast<std::size_t>(bufcmd::kMaxRequest - kRequestOverhead))
    return {};
  // Zero filling covers the reserved bytes, the unused tail of both passwords and the 3 spare
  // bytes after the document.
  std::vector<Byte> out(kRequestOverhead + xml.size(), 0);
  Byte* p = out.data();
  p[0] = kKindRequest;
  p[1] = mode;
  PutU32(p + 4, user_id);
  p[8] = static_cast<Byte>(user_pass.size());
  std::memcpy(p + 9, user_pass.data(), user_pass.size());
  p[41] = static_cast<Byte>(agent_pass.size());
  std::memcpy(p + 42, agent_pass.data(), agent_pass.size());
  PutU32(p + 76, static_cast<Cardinal>(xml.size()));
  if (!xml.empty()) std::memcpy(p + kXmlOffset, xml.data(), xml.size());
  return out;
}

bool ReadResponse(const void* buf, Integer len, TDbResponse& r) {
  if (!buf || len < kResponseOverhead) return false;
  const auto* p = static_cast<const Byte*>(buf);
  if (p[0] != kKindResponse) return false;
  const Cardinal xml_size = GetU32(p + 12);
  // len is at least 19 here, so the subtraction can't go negative before the unsigned comparison.
  if (xml_size != static_cast<Cardinal>(len - kResponseOverhead)) return false;
  r.Status = p[8];
  r.Xml = std::string_view(reinterpret_cast<const char*>(p + kResponseOverhead), xml_size);
  return true;
}

// Does no bounds check: out must have room for 19 bytes plus the document. DoCmd compares the size
// with kMaxResponseXml before it passes one.
Integer WriteResponse(void* out, Byte status, std::string_view xml) {
  auto* p = static_cast<Byte*>(out);
  std::memset(p, 0, kResponseOverhead);
  p[0] = kKindResponse;
  p[8] = status;
  PutU32(p + 12, static_cast<Cardinal>(xml.size()));
  if (!xml.empty()) std::memcpy(p + kResponseOverhead, xml.data(), xml.size());
  return static_cast<Integer>(kResponseOverhead + xml.size());
}

}  // namespace dbudp

Tv4db_Server::Tv4db_Server() = default;

Tv4db_Server::~Tv4db_Server() {
  // No request may run while the connections go.
  StopWork();
  // An exception leaving a destructor would end the process, so it is swallowed and the workers
  // are still told to quit.
  try {
    SetActive(false);
  } catch (...) {
  }
  {
    // Set under the queue lock so that a worker between testing its wait condition and falling
    // asleep can't miss the notification.
    std::lock_guard lock(queue_mu_);
    quit_ = true;
  }
  queue_cv_.notify_all();
  for (std::thread& t : workers_) {
    if (t.get_id() == std::this_thread::get_id())
      t.detach();  // the last reference went on a worker
    else if (t.joinable())
      t.join();
  }
}

// Out-of-range counts are corrected, not refused: 0 workers become 1 and 100 become 64. Queue and
// parameter limits apply to the next request, and a new timeout when CheckOut next hands out a
// connection.
void Tv4db_Server::SetLimits(const TDbServerLimits& Limits) {
  std::lock_guard lock(limits_mu_);
  limits_ = Limits;
  limits_.Workers = std::clamp<Integer>(limits_.Workers, 1, 64);
  limits_.MaxQueued = std::max<Integer>(limits_.MaxQueued, 1);
  limits_.MaxParams = std::max<Integer>(limits_.MaxParams, 0);
}

TDbServerLimits Tv4db_Server::Limits() const {
  std::lock_guard lock(limits_mu_);
  return limits_;
}

// Callback and Data change under one lock, so Login never pairs one with the other's predecessor.
// A check that has already copied the old pair may still use it after this returns.
void Tv4db_Server::SetOnLogin(TOnDbLogin Callback, void* Data) {
  std::lock_guard lock(login_mu_);
  on_login_ = Callback;
  login_data_ = Data;
}

void Tv4db_Server::SetActive(Boolean Value) {
  if (Value) {
    // Workers exist before the first datagram can be queued. They stay alive through deactivation
    // and are reused here.
    StartWorkers();
    TBufCmdServer::SetActive(true);
    return;
  }
  // Statements fail from here on; the receive thread ends before the
  // queue is emptied, so nothing is queued behind the clearing.
  cancel_.store(true);
  // Must come before the queue is cleared, and the clearing before StopStatements; otherwise
  // workers could keep picking up waiting requests while it waits for them to go idle.
  TBufCmdServer::SetActive(false);
  {
    std::lock_guard lock(queue_mu_);
    queue_.clear();
  }
  StopStatements();
  // Lowered only once the other workers are idle, so that statements work again after the next
  // activation.
  cancel_.store(false);
}

void Tv4db_Server::StopStatements() {
  std::unique_lock lock(queue_mu_);
  // Called from a request's own callback, that request is not waited for.
  const bool on_worker = std::any_of(workers_.begin(), workers_.end(),
                                     [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
  // A worker calling this counts itself in running_ and would wait for its own end forever. With
  // three requests running, one of them the caller, the loop ends when running_ drops to 1.
  const int others = on_worker ? 1 : 0;
  while (running_ > others) {
    // Released before pool_mu_ is taken, so the two locks are never held together here and
    // finishing workers can lower running_.
    lock.unlock();
    {
      // A cancel request can cross a statement that is only starting:
      // repeated until every worker is idle.
      std::lock_guard pool(pool_mu_);
      for (plat::DbConnection* c : busy_) c->Interrupt();
    }
    lock.lock();
    // Wakes early when a worker finishes; after 20 ms without that, the loop interrupts the busy
    // connections again.
    idle_cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return running_ <= others; });
  }
}

// Only adds threads: lowering the limit doesn't end workers that already run.
void Tv4db_Server::StartWorkers() {
  const Integer want = Limits().Workers;
  std::lock_guard lock(queue_mu_);
  while (static_cast<Integer>(workers_.size()) < want) workers_.emplace_back([this] { WorkLoop(); });
}

void Tv4db_Server::WorkLoop() {
  std::vector<Byte> out, frame;
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(queue_mu_);
      queue_cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      // Tested before the queue is touched, so requests still waiting at shutdown are not run.
      if (quit_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the same lock that removes the job, so StopStatements can't find a request
      // in neither the queue nor the count.
      ++running_;
    }
    try {
      if (!cancel_.load()) {
        bufcmd::TBufCmdFrame f;
        f.Kind = bufcmd::kKindRequest;
        f.RequestID = job.RequestID;
        f.Flag = job.Flag;
        f.Size = static_cast<Word>(job.Data.size());
        // The frame only points at the job's bytes; job lives until the end of this pass.
        f.Data = job.Data.data();
        Answer(job.IP, job.Port, f, out, frame);
      }
    } catch (const std::exception& e) {
      LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:%s", IpText(job.IP).c_str(), job.Port, e.what());
    } catch (...) {
    }
    {
      std::lock_guard lock(queue_mu_);
      --running_;
    }
    idle_cv_.notify_all();
  }
}

// True means the request is dealt with, even when it was dropped; false hands other kinds back to
// the caller.
bool Tv4db_Server::DeferCmd(Cardinal IP, Word Port, const bufcmd::TBufCmdFrame& Frame) {
  if (Frame.Size < 1 || Frame.Data[0] != dbudp::kKindRequest) return false;
  if (!IsOpen()) return true;  // a closed database answers nothing
  const Integer max_queued = Limits().MaxQueued;
  {
    std::lock_guard lock(queue_mu_);
    // Checked and filled under one lock, so the bound is exact: with MaxQueued at 256 and 256
    // waiting, the next request is dropped.
    if (static_cast<Integer>(queue_.size()) < max_queued) {
      queue_.push_back({IP, Port, Frame.RequestID, Frame.Flag, {Frame.Data, Frame.Data + Frame.Size}});
      queue_cv_.notify_one();
      return true;
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "Tv4db_Server busy: request from ip:%s Port:%d dropped", IpText(IP).c_str(),
                Port);
  dropped_log_.Line(line);
  return true;
}

void Tv4db_Server::OpenW(const char16_t* ConnectionString) {
  try {
    OpenConnection(plat::ToUtf8(ConnectionString ? ConnectionString : u""));
  } catch (const std::exception& e) {
    DbLog(std::string(" Init Error ") + e.what());
  }
}

void Tv4db_Server::Open(const char* ConnectionString) {
  try {
    OpenConnection(plat::AnsiToUtf8(ConnectionString ? ConnectionString : ""));
  } catch (const std::exception& e) {
    DbLog(std::string(" Init Error ") + e.what());
  }
}

// Returns a connection only with its guard in place. The guard points at cancel_, so a single flag
// reaches every connection made here.
std::unique_ptr<plat::DbConnection> Tv4db_Server::Connect(const std::string& conn, Cardinal timeout_ms,
                                                          std::string& error) {
  auto db = plat::DbConnection::Open(conn, error);
  if (!db) return nullptr;
  plat::DbGuard guard;
  guard.timeout_ms = timeout_ms;
  guard.cancel = &cancel_;
  guard.untrusted = true;
  if (!db->SetGuard(guard)) {
    error = "the database refused the limits for client statements";
    return nullptr;
  }
  return db;
}

void Tv4db_Server::OpenConnection(std::string_view conn) {
  std::string error;
  const std::string text(conn);
  const Cardinal timeout = Limits().StatementTimeoutMs;
  // One connection is opened at once, so a wrong string shows now; the
  // workers open more as they need them.
  auto db = Connect(text, timeout, error);
  const bool opened = db != nullptr;
  // Declared outside the locked block so that the replaced connections close after pool_mu_ is
  // released.
  std::vector<TPooled> old;
  {
    std::lock_guard lock(pool_mu_);
    // Marks connections still in use as outdated: one checked out under generation 3 is dropped by
    // CheckIn once this has made it 4.
    ++generation_;
    old.swap(idle_);
    // A failed open clears the string, which IsOpen reads as closed, even if another database was
    // open before.
    conn_ = opened ? text : std::string();
    if (opened) idle_.push_back({std::move(db), timeout, generation_});
  }
  if (!opened) DbLog(" Init Error " + error);
}

bool Tv4db_Server::IsOpen() const {
  std::lock_guard lock(pool_mu_);
  return !conn_.empty();
}

Tv4db_Server::TPooled Tv4db_Server::CheckOut() {
  const Cardinal timeout = Limits().StatementTimeoutMs;
  TPooled p;
  std::string conn;
  {
    std::lock_guard lock(pool_mu_);
    if (conn_.empty()) return p;
    if (!idle_.empty()) {
      p = std::move(idle_.back());
      idle_.pop_back();
    }
    conn = conn_;
    // Read together with conn_, so a reopening during the connect below is noticed at CheckIn.
    p.Generation = generation_;
  }
  std::string error;
  if (p.Conn && p.TimeoutMs != timeout) {
    plat::DbGuard guard;
    guard.timeout_ms = timeout;
    guard.cancel = &cancel_;
    guard.untrusted = true;
    // A connection that refuses the new limits is discarded, and the block below opens a fresh
    // one.
    if (!p.Conn->SetGuard(guard)) p.Conn.reset();
    p.TimeoutMs = timeout;
  }
  if (!p.Conn) {
    p.Conn = Connect(conn, timeout, error);
    p.TimeoutMs = timeout;
    if (!p.Conn) {
      DbLog(" Init Error " + error);
      return p;
    }
  }
  std::lock_guard lock(pool_mu_);
  // Makes the connection reachable for StopStatements. The raw pointer stays valid because CheckIn
  // removes it before the connection can be destroyed.
  busy_.push_back(p.Conn.get());
  return p;
}

void Tv4db_Server::CheckIn(TPooled p, bool keep) {
  // Lets the handlers in DoCmd call this at any point: before CheckOut, or after a return that
  // already moved the connection out, Conn is null.
  if (!p.Conn) return;
  std::lock_guard lock(pool_mu_);
  std::erase(busy_, p.Conn.get());
  if (keep && p.Generation == generation_ && !conn_.empty()) idle_.push_back(std::move(p));
}

bool Tv4db_Server::Login(Cardinal IP, Word Port, const dbudp::TDbRequest& req) {
  // A password with bytes after a NUL would reach the check cut short.
  if (req.UserPass.find('\0') != std::string::npos || req.AgentPass.find('\0') != std::string::npos)
    return false;
  TOnDbLogin login;
  void* login_data;
  {
    std::lock_guard lock(login_mu_);
    login = on_login_;
    login_data = login_data_;
  }
  // Only the owner's check can accept; without one nobody gets in.
  if (!login) return false;
  // Taken after login_mu_ is released, so a slow check holds up other logins but not SetOnLogin.
  std::lock_guard one(login_call_mu_);
  return login(login_data, IP, Port, req.UserID, req.UserPass.c_str(), req.AgentPass.c_str());
}

void Tv4db_Server::DoCmd(Cardinal IP, Word Port, const void* InBuf, Integer InLen, void* OutBuf,
                         Integer& OutLen) {
  dbudp::TDbRequest req;
  // Declared outside the try block: the handlers can still check it in, and by then unwinding has
  // destroyed the statement that used it.
  TPooled pooled;
  try {
    if (!InBuf || InLen < 1 || static_cast<const Byte*>(InBuf)[0] != dbudp::kKindRequest) return;
    if (!IsOpen()) return;
    if (dbudp::ReadRequest(InBuf, InLen, req) != dbudp::TDbRequestStatus::Ok) {
      LogF("Tv4db_Server DoOpen  Size Error Cmd:%d size:%d",
           static_cast<const Byte*>(InBuf)[0], InLen);
      return;
    }

    if (!Login(IP, Port, req)) {
      char line[200];
      std::snprintf(line, sizeof line, " Tv4db_Server.DoOpen Error:UserID:%u ip:%s Port:%d Message:login refused",
                    req.UserID, IpText(IP).c_str(), Port);
      refused_log_.Line(line);
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }

    TXmlRequst doc;
    if (!doc.LoadCompressed(req.Xml, dbudp::kMaxRequestText)) {
      LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:UserID:%u bad request document",
           IpText(IP).c_str(), Port, req.UserID);
      return;
    }
    const TDbServerLimits limits = Limits();
    if (doc.ParamCount() > limits.MaxParams) {
      char line[200];
      std::snprintf(line, sizeof line, "Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:UserID:%u %d parameters, more than %d",
                    IpText(IP).c_str(), Port, req.UserID, doc.ParamCount(), limits.MaxParams);
      param_log_.Line(line);
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }

    std::string xml;
    const std::string sql = doc.SQL();
    std::string error;
    bool ok = false;
    // Borrowed only after login, document and parameter count have passed, so refused requests
    // never occupy a connection.
    pooled = CheckOut();
    if (!pooled.Conn) return;
    plat::DbConnection& db = *pooled.Conn;
    std::unique_ptr<plat::DbStatement> st = db.Prepare(sql, error);
    if (st) {
      for (Integer i = 0, n = doc.ParamCount(); i < n; ++i) {
        const Utf8String name = doc.ParamNameByIndex(i);
        if (!st->Bind(name, doc.ParamValueByIndex(i))) {
          // The value stays out of the log: it may be anything the user
          // stores, passwords included.
          param_log_.Line("Tv4db_Server set Param Error " + name + " UserID:" + std::to_string(req.UserID));
        }
      }
      if (req.Mode == dbudp::kModeQuery) {
        TXmlTable table;
        ok = table.LoadFromDataSet(*st, kMaxResultBytes, error);
        if (ok) xml = table.SaveCompressed();
      } else {
        plat::DbStep s;
        // Rows are stepped over and discarded, since a statement may only finish once all of them
        // have been fetched.
        while ((s = st->Step()) == plat::DbStep::Row) {
        }
        ok = s == plat::DbStep::Done;
        if (!ok) error = st->Error();
      }
      // The statement goes before the session is reset and before its connection can move to
      // another worker.
      st.reset();
    }
    // Connections are shared by every client: nothing a statement leaves in
    // the session (a transaction, a setting such as the time limit)
    // outlives the request.
    const bool open_transaction = db.InTransaction();
    std::string reset_error;
    const bool keep = db.ResetSession(reset_error);
    if (open_transaction) DbLog(" open transaction rolled back UserID:" + std::to_string(req.UserID));
    if (!keep) DbLog(" connection dropped: " + reset_error);
    // db refers to the moved connection and must not be used after this line.
    CheckIn(std::move(pooled), keep);
    if (!ok) {
      DbLog("!! Open Error " + sql + " " + error + " UserID:" + std::to_string(req.UserID) +
                " ip:" + IpText(IP) + " Port:" + std::to_string(Port));
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }
    // 51,181 bytes plus the 19 of the header fill a response exactly; one byte more is reported as
    // failed.
    if (xml.size() > static_cast<std::size_t>(dbudp::kMaxResponseXml)) {
      // Silence would look like a lost datagram; say it failed instead.
      DbLog(" Result too large " + std::to_string(xml.size()) + " UserID:" +
                std::to_string(req.UserID) + " ip:" + IpText(IP) + " Port:" + std::to_string(Port));
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }
    OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusOk, xml);
  } catch (const std::exception& e) {
    // Not kept, since an exception leaves the state of the session unknown.
    CheckIn(std::move(pooled), false);
    OutLen = 0;
    LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:%s", IpText(IP).c_str(), Port, e.what());
  } catch (...) {
    CheckIn(std::move(pooled), false);
    OutLen = 0;
    LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:%s", IpText(IP).c_str(), Port,
         "unknown exception");
  }
}

extern "C" void __Get_db_Server_Class(Iv4db_Server** out) {
  v4Deliver<Tv4db_Server>(out, "__Get_db_Server_Class");
}

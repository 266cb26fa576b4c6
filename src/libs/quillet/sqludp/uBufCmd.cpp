/*
 * Exchanges numbered request and response frames over the packet-UDP base class. On the client,
 * Request frames the caller's bytes, sends them and sleeps on a condition variable until
 * ProcudpPack stores the response whose sender and id match. On the server, ProcudpPack checks a
 * frame and offers it to DeferCmd; if that declines, Answer lets DoCmd and then the callback fill
 * one buffer, and returns it under the request's id and flag. Both classes open the transport in
 * their constructors and stop its work first in their destructors.
 */
#include "uBufCmd.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "log.h"
#include "uv4Factory.h"

namespace {

constexpr Integer kServerInterval = 150, kServerBudget = 500, kServerStoredA = 0,
                  kServerStoredB = 5000;
constexpr Integer kClientInterval = 150, kClientBudget = 30, kClientStoredA = 0,
                  kClientStoredB = 2000;
constexpr Integer kResponseTries = 100;
constexpr Integer kRequestTries = 10;
// One byte past the longest response the server sends. A frame with more data than this sets
// copy_failed_ instead of being copied.
constexpr std::size_t kClientRoom = bufcmd::kMaxResponse + 1;

void LogError(const char* who, Word port, const char* msg) {
  char line[512];
  std::snprintf(line, sizeof line, "%s Error Port:%d Message:%s", who, port, msg);
  plat::LogLine(line);
}

}  // namespace

namespace bufcmd {

// Numbers are stored byte by byte, so the layout does not depend on the host's byte order: id
// 0x01020304 puts 4, 3, 2, 1 at offsets 1 to 4.
void WriteFrame(std::vector<Byte>& out, Byte kind, Cardinal id, Byte flag, const void* data,
                Word size) {
  out.resize(static_cast<std::size_t>(size) + kFrameOverhead);
  Byte* p = out.data();
  p[0] = kind;
  p[1] = static_cast<Byte>(id);
  p[2] = static_cast<Byte>(id >> 8);
  p[3] = static_cast<Byte>(id >> 16);
  p[4] = static_cast<Byte>(id >> 24);
  p[5] = flag;
  p[6] = static_cast<Byte>(size);
  p[7] = static_cast<Byte>(size >> 8);
  // With size 0 data may be null, as Request allows, and memcpy must not be given a null pointer.
  if (size) std::memcpy(p + 8, data, size);
  p[8 + size] = 0;
}

bool ReadFrame(const void* msg, Integer len, TBufCmdFrame& f) {
  if (!msg || len < kFrameOverhead) return false;
  const auto* p = static_cast<const Byte*>(msg);
  const Word size = static_cast<Word>(p[6] | (p[7] << 8));
  // The lengths must agree exactly: a 12-byte message passes only with Size 3. This also keeps
  // Data and Size within the message.
  if (len != static_cast<Integer>(size) + kFrameOverhead) return false;
  f.Kind = p[0];
  f.RequestID = static_cast<Cardinal>(p[1]) | (static_cast<Cardinal>(p[2]) << 8) |
                (static_cast<Cardinal>(p[3]) << 16) | (static_cast<Cardinal>(p[4]) << 24);
  f.Flag = p[5];
  f.Size = size;
  f.Data = p + 8;
  return true;
}

}  // namespace bufcmd

// ----- Server ---------------------------------------------------------------------

TBufCmdServer::TBufCmdServer() : out_(bufcmd::kResponseRoom) {
  OpenEx(PackUdpOpenExGuard, kServerInterval, kServerStoredA, kServerBudget, kServerStoredB);
}

TBufCmdServer::~TBufCmdServer() {
  // The threads must be gone before this part of the object is.
  StopWork();
  // An exception leaving a destructor would end the program.
  try {
    Tv4PackUdpServer::SetActive(false);
  } catch (...) {
  }
}

// An Answer that has already copied the old callback may still run it after this returns.
void TBufCmdServer::SetOnCmd(TOnBufCmd Handler) {
  std::lock_guard lock(cmd_mu_);
  on_cmd_ = Handler;
}

void TBufCmdServer::SetActive(Boolean Value) {
  try {
    Tv4PackUdpServer::SetActive(Value);
  } catch (const std::exception& e) {
    LogError("TBufCmdServer SetActive", GetPort(), e.what());
  }
}

void TBufCmdServer::DoCmd(Cardinal, Word, const void*, Integer, void*, Integer&) {}

bool TBufCmdServer::DeferCmd(Cardinal, Word, const bufcmd::TBufCmdFrame&) { return false; }

void TBufCmdServer::Answer(Cardinal IP, Word Port, const bufcmd::TBufCmdFrame& f, std::vector<Byte>& out,
                           std::vector<Byte>& frame) {
  out.resize(bufcmd::kResponseRoom);
  Integer out_len = 0;
  // DoCmd runs without a lock, so an override must cope with parallel calls once requests are
  // deferred to other threads. The callback then gets the same buffer and length and may replace
  // what DoCmd wrote.
  DoCmd(IP, Port, f.Data, f.Size, out.data(), out_len);
  TOnBufCmd handler;
  {
    // Only the copy is made under cmd_mu_, so the callback can itself call SetOnCmd without
    // deadlock.
    std::lock_guard lock(cmd_mu_);
    handler = on_cmd_;
  }
  if (handler) {
    // Requests may be answered on several threads; the owner's callback
    // still sees one at a time.
    std::lock_guard one(handler_call_mu_);
    handler(IP, Port, f.Data, static_cast<Integer>(f.Size), out.data(), out_len);
  }
  if (out_len <= 0 || out_len > bufcmd::kMaxResponse) return;  // longer ones are not sent
  // The request's flag is echoed because the client drops responses whose flag is 0.
  bufcmd::WriteFrame(frame, bufcmd::kKindResponse, f.RequestID, f.Flag, out.data(), static_cast<Word>(out_len));
  SendPack(IP, Port, frame.data(), static_cast<Integer>(frame.size()), kResponseTries);
}

void TBufCmdServer::ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  try {
    if (!Buf || Size < 1 || static_cast<const Byte*>(Buf)[0] != bufcmd::kKindRequest) return;
    bufcmd::TBufCmdFrame f;
    if (!bufcmd::ReadFrame(Buf, Size, f)) return;
    // f.Data points into Buf, so an override that answers later needs its own copy of the data
    // unless Buf outlives this call.
    if (DeferCmd(IP, Port, f)) return;
    Answer(IP, Port, f, out_, frame_);
  } catch (const std::exception& e) {
    LogError("TBufCmdServer DoOpen", GetPort(), e.what());
  } catch (...) {
    LogError("TBufCmdServer DoOpen", GetPort(), "unknown exception");
  }
}

// ----- Client ---------------------------------------------------------------------

TBufCmdClient::TBufCmdClient() : response_(kClientRoom) {
  OpenEx(PackUdpOpenExGuard, kClientInterval, kClientStoredA, kClientBudget, kClientStoredB);
  Tv4PackUdpServer::SetActive(true);  // on a free port
}

TBufCmdClient::~TBufCmdClient() {
  StopWork();
  try {
    Tv4PackUdpServer::SetActive(false);
  } catch (...) {
  }
}

// Address and port change together under mu_. A request still waiting on the former server will
// time out, since its response no longer matches.
void TBufCmdClient::SetServer(Cardinal IP, Word Port) {
  {
    std::lock_guard lock(mu_);
    server_ip_ = IP;
    server_port_ = Port;
  }
  // Data from anyone else is dropped before reassembly, too.
  SetRemote(IP, Port);
}

Cardinal TBufCmdClient::LastRequestID() const {
  std::lock_guard lock(mu_);
  return request_id_;
}

Boolean TBufCmdClient::Request(const void* Buf, Integer Len, void* OutBuf, Integer& OutLen,
                               Cardinal TimeoutMs) {
  // The capacity has to be read before OutLen is zeroed; zeroing it here makes each failure return
  // 0.
  const Integer capacity = OutLen;
  OutLen = 0;
  try {
    // Time spent waiting for another caller's request to finish is not counted in TimeoutMs.
    std::lock_guard one(request_mu_);
    Cardinal id;
    Cardinal ip;
    Word port;
    {
      std::lock_guard lock(mu_);
      // The new id and the cleared result are set before sending, so a late response to an earlier
      // request is not taken for this one.
      id = ++request_id_;  // counts refused requests too
      ip = server_ip_;
      port = server_port_;
      signalled_ = false;
      copy_failed_ = false;
      response_len_ = 0;
    }
    if (Len < 0 || Len > bufcmd::kMaxRequest || (Len > 0 && !Buf)) return false;
    bufcmd::WriteFrame(frame_, bufcmd::kKindRequest, id, 1, Buf, static_cast<Word>(Len));
    SendPack(ip, port, frame_.data(), static_cast<Integer>(frame_.size()), kRequestTries);

    std::unique_lock lock(mu_);
    // The predicate is tested before sleeping, so a response that arrived right after SendPack is
    // not missed.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return signalled_; }))
      return false;
    if (copy_failed_ || response_len_ > capacity || (response_len_ > 0 && !OutBuf)) return false;
    if (response_len_ > 0)
      std::memcpy(OutBuf, response_.data(), static_cast<std::size_t>(response_len_));
    OutLen = response_len_;
    return true;
  } catch (const std::exception& e) {
    LogError("TBufCmdClient Request", GetPort(), e.what());
    return false;
  }
}

void TBufCmdClient::ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  try {
    if (!Buf || Size < 1 || static_cast<const Byte*>(Buf)[0] != bufcmd::kKindResponse) return;
    bufcmd::TBufCmdFrame f;
    if (!bufcmd::ReadFrame(Buf, Size, f) || f.Flag == 0) return;
    {
      std::lock_guard lock(mu_);
      // signalled_ drops duplicates of a response already stored. A response that comes after the
      // time-out can still be stored, but the next Request clears it.
      if (IP != server_ip_ || Port != server_port_ || f.RequestID != request_id_ || signalled_)
        return;
      if (f.Size <= response_.size()) {
        std::memcpy(response_.data(), f.Data, f.Size);
        response_len_ = f.Size;
      } else {
        copy_failed_ = true;
      }
      signalled_ = true;
    }
    cv_.notify_all();
  } catch (const std::exception& e) {
    LogError("TBufCmdClient DoudpRead", GetPort(), e.what());
  }
}

extern "C" void __Get_BufCmd_Server_Class(Iv4BufCmdServer** out) {
  v4Deliver<TBufCmdServer>(out, "__Get_BufCmd_Server_Class");
}

extern "C" void __Get_BufCmd_Client_Class(Iv4BufCmdClient** out) {
  v4Deliver<TBufCmdClient>(out, "__Get_BufCmd_Client_Class");
}

// Buffer commands: a small request/response layer over the packet-UDP
// server. A client sends a request buffer and blocks until the matching
// response arrives or its time-out passes; a server lets a virtual handler
// and an optional callback fill a response and sends it back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "uQuillet_Intf.h"
#include "uv4PackUdpServer.h"

namespace bufcmd {

// Frame (TBufCmdFrame), one packet-UDP message, little-endian:
//   0 Kind (1 request, 2 response), 1 RequestID u32, 5 Flag, 6 Size u16,
//   8 data, 8 + Size one spare byte 0.
constexpr Byte kKindRequest = 1;
constexpr Byte kKindResponse = 2;
constexpr int kFrameOverhead = 9;
constexpr Integer kMaxRequest = 40860;
constexpr Integer kMaxResponse = 51200;
// Room a server handler may write into: more than any response that is sent.
constexpr Integer kResponseRoom = 65536;
static_assert(kMaxResponse + kFrameOverhead <= 0xFFFF + kFrameOverhead);

struct TBufCmdFrame {
  Byte Kind = 0;
  Cardinal RequestID = 0;
  Byte Flag = 0;
  Word Size = 0;
  const Byte* Data = nullptr;  // into the message read
};

// Writes a frame for size data bytes (at most 0xFFFF) into out, which is
// resized to size + 9.
void WriteFrame(std::vector<Byte>& out, Byte kind, Cardinal id, Byte flag, const void* data,
                Word size);
// Reads a frame; false unless the message is exactly Size + 9 bytes.
[[nodiscard]] bool ReadFrame(const void* msg, Integer len, TBufCmdFrame& f);

}  // namespace bufcmd

class TBufCmdServer : public Tv4PackUdpServer, public Iv4BufCmdServer {
 public:
  TBufCmdServer();
  ~TBufCmdServer() override;

  // One reference count for both interfaces.
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return Tv4PackUdpServer::QueryInterface(iid, obj);
  }
  std::int32_t AddRef() override { return Tv4PackUdpServer::AddRef(); }
  std::int32_t Release() override { return Tv4PackUdpServer::Release(); }

  // Iv4BufCmdServer
  void SetOnCmd(TOnBufCmd Handler) override;
  Word GetPort() override { return Tv4PackUdpServer::GetPort(); }
  void SetPort(Word Port) override { Tv4PackUdpServer::SetPort(Port); }
  void SetActive(Boolean Value) override;
  Boolean GetActive() override { return Tv4PackUdpServer::GetActive(); }

 protected:
  // Takes request frames (runs on the transport's receive thread).
  void ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size) override;
  // Fills OutBuf (room for bufcmd::kResponseRoom bytes) and sets OutLen;
  // nothing here. OutLen 0 sends no response.
  virtual void DoCmd(Cardinal IP, Word Port, const void* InBuf, Integer InLen, void* OutBuf,
                     Integer& OutLen);
  // Takes a request over to be answered later on another thread, which then
  // calls Answer with it. False here: requests are answered at once on the
  // receive thread.
  virtual bool DeferCmd(Cardinal IP, Word Port, const bufcmd::TBufCmdFrame& Frame);
  // Answers one request: DoCmd, then the request callback, then the response
  // frame when there is one to send. out has room for
  // bufcmd::kResponseRoom bytes; frame is working room. Safe from any thread.
  void Answer(Cardinal IP, Word Port, const bufcmd::TBufCmdFrame& Frame, std::vector<Byte>& out,
              std::vector<Byte>& frame);

 private:
  std::mutex cmd_mu_;
  TOnBufCmd on_cmd_;
  std::mutex handler_call_mu_;
  std::vector<Byte> out_;    // response data, receive thread only
  std::vector<Byte> frame_;  // response frame, receive thread only
};

class TBufCmdClient : public Tv4PackUdpServer, public Iv4BufCmdClient {
 public:
  TBufCmdClient();
  ~TBufCmdClient() override;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return Tv4PackUdpServer::QueryInterface(iid, obj);
  }
  std::int32_t AddRef() override { return Tv4PackUdpServer::AddRef(); }
  std::int32_t Release() override { return Tv4PackUdpServer::Release(); }

  // Iv4BufCmdClient. Responses are taken only from this address.
  void SetServer(Cardinal IP, Word Port) override;
  // OutLen: the capacity of OutBuf on entry, the response length on return
  // (0 when False). False on time-out, a refused request and a response that
  // does not fit OutBuf.
  Boolean Request(const void* Buf, Integer Len, void* OutBuf, Integer& OutLen,
                  Cardinal TimeoutMs) override;

  // The RequestID of the last request (tests).
  Cardinal LastRequestID() const;

 protected:
  void ProcudpPack(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

 private:
  std::mutex request_mu_;  // one request at a time
  mutable std::mutex mu_;   // the fields below
  std::condition_variable cv_;
  Cardinal server_ip_ = 0;
  Word server_port_ = 0;
  Cardinal request_id_ = 0;
  bool signalled_ = false;
  bool copy_failed_ = false;
  std::vector<Byte> response_;  // 51,201 bytes of room
  Integer response_len_ = 0;
  std::vector<Byte> frame_;
};

extern "C" __attribute__((visibility("default"))) void __Get_BufCmd_Server_Class(
    Iv4BufCmdServer** out);
extern "C" __attribute__((visibility("default"))) void __Get_BufCmd_Client_Class(
    Iv4BufCmdClient** out);

// SQL-over-UDP server: a database front end reachable through buffer
// commands. A request carries the user's id, two passwords and a compressed
// request document (SQL text and parameter values); the server asks the
// owner's login check, runs the statement with its parameters bound as
// values and answers with the rows as a compressed result document.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "uBufCmd.h"

namespace plat {
class DbConnection;
}

namespace dbudp {

// Request (the data of a buffer-command request), little-endian:
//   0 Kind 1, 1 Mode (1 query, 0 statement), 2 reserved[2], 4 UserID u32,
//   8 UserPass short string[32], 41 AgentPass short string[32],
//   74 reserved[2], 76 XmlSize i32, 80 Xml, 80 + XmlSize spare[3].
constexpr Byte kKindRequest = 1;
constexpr Byte kKindResponse = 2;
constexpr Byte kModeQuery = 1;
constexpr Byte kModeExec = 0;
constexpr int kRequestOverhead = 83;
constexpr int kShortStringMax = 32;
constexpr int kXmlOffset = 80;
// Response: 0 Kind 2, 1 reserved[7], 8 Status, 9 reserved[3], 12 XmlSize
// u32, 16 reserved[3], 19 Xml.
constexpr int kResponseOverhead = 19;
constexpr Byte kStatusOk = 0;
constexpr Byte kStatusFailed = 1;
constexpr Integer kMaxResponseXml = bufcmd::kMaxResponse - kResponseOverhead;  // 51,181
static_assert(kMaxResponseXml == 51181);
// Bound on an inflated request document.
constexpr std::size_t kMaxRequestText = 1 << 20;

struct TDbRequest {
  Byte Mode = 0;
  Cardinal UserID = 0;
  std::string UserPass;
  std::string AgentPass;
  std::string_view Xml;  // into the request read
};

enum class TDbRequestStatus { Ok, TooShort, BadXmlSize, SizeMismatch, BadShortString, NotRequest };

// Checks every length before reading a field.
[[nodiscard]] TDbRequestStatus ReadRequest(const void* buf, Integer len, TDbRequest& r);
// A request; passwords longer than 32 bytes are refused (empty result).
std::vector<Byte> WriteRequest(Byte mode, Cardinal user_id, std::string_view user_pass,
                               std::string_view agent_pass, std::string_view xml);

struct TDbResponse {
  Byte Status = kStatusFailed;
  std::string_view Xml;
};
[[nodiscard]] bool ReadResponse(const void* buf, Integer len, TDbResponse& r);
// Writes a response into out (room for 19 + xml bytes); returns its length.
Integer WriteResponse(void* out, Byte status, std::string_view xml);

}  // namespace dbudp

class Tv4db_Server : public TBufCmdServer, public Iv4db_Server {
 public:
  Tv4db_Server();
  ~Tv4db_Server() override;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TBufCmdServer::QueryInterface(iid, obj);
  }
  std::int32_t AddRef() override { return TBufCmdServer::AddRef(); }
  std::int32_t Release() override { return TBufCmdServer::Release(); }

  // Iv4db_Server
  void SetOnCmd(TOnBufCmd Handler) override { TBufCmdServer::SetOnCmd(Handler); }
  Word GetPort() override { return TBufCmdServer::GetPort(); }
  void SetPort(Word Port) override { TBufCmdServer::SetPort(Port); }
  void SetActive(Boolean Value) override { TBufCmdServer::SetActive(Value); }
  Boolean GetActive() override { return TBufCmdServer::GetActive(); }
  // Without a login check every request is refused.
  void SetOnLogin(TOnDbLogin Callback, void* Data) override;
  void OpenW(const char16_t* ConnectionString) override;
  void Open(const char* ConnectionString) override;
  using Tv4PackUdpServer::Open;

  bool IsOpen() const;

 protected:
  void DoCmd(Cardinal IP, Word Port, const void* InBuf, Integer InLen, void* OutBuf,
             Integer& OutLen) override;

 private:
  void OpenConnection(std::string_view conn);
  // Runs the request document; the result document text goes to xml.
  bool Run(Byte mode, const std::string& doc, std::string& xml);

  mutable std::mutex db_mu_;
  std::unique_ptr<plat::DbConnection> db_;
  std::mutex login_mu_;
  TOnDbLogin on_login_ = nullptr;
  void* login_data_ = nullptr;
};

extern "C" __attribute__((visibility("default"))) void __Get_db_Server_Class(Iv4db_Server** out);

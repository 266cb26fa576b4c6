// SQL-over-UDP server: a database front end reachable through buffer
// commands. A request carries the user's id, two passwords and a compressed
// request document (SQL text and parameter values); the server asks the
// owner's login check, runs the statement with its parameters bound as
// values and answers with the rows as a compressed result document.
//
// Threads: the receive thread only reads requests and queues them; worker
// threads check the login and run the statements, each worker on a
// database connection of its own, each statement under a time limit, so a
// slow statement leaves the other workers answering. The login callback is
// called on the workers, one call at a time.
//
// What a client's SQL may reach: on SQLite an authorizer refuses what goes
// beyond the database file (attaching, detaching, VACUUM INTO, extensions,
// pragmas that change files or the engine; plat::DbGuard lists them). On
// PostgreSQL the role in the connection string decides: give the server an
// ordinary role (NOSUPERUSER, not a member of pg_read_server_files,
// pg_write_server_files or pg_execute_server_program) with rights on the
// application's tables only; a superuser role could read and write the
// database server's files and run programs there (COPY ... PROGRAM), and is
// logged at open. Each request runs in a transaction of its own: one left
// open by a statement is rolled back when the request ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log.h"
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

// Bounds of the server; the defaults are far beyond what an honest client
// needs.
struct TDbServerLimits {
  // A statement that runs longer fails (Status 1).
  Cardinal StatementTimeoutMs = 10000;
  // Statements that may run at once, each on its own connection (takes
  // effect at the next activation when raised).
  Integer Workers = 4;
  // Requests waiting for a worker; more are dropped (the client times out).
  Integer MaxQueued = 256;
  // Parameters of one request; a request with more is refused (Status 1).
  Integer MaxParams = 1000;
};

class Tv4db_Server : public TBufCmdServer, public Iv4db_Server {
 public:
  Tv4db_Server();
  ~Tv4db_Server() override;

  void SetLimits(const TDbServerLimits& Limits);
  TDbServerLimits Limits() const;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TBufCmdServer::QueryInterface(iid, obj);
  }
  std::int32_t AddRef() override { return TBufCmdServer::AddRef(); }
  std::int32_t Release() override { return TBufCmdServer::Release(); }

  // Iv4db_Server
  void SetOnCmd(TOnBufCmd Handler) override { TBufCmdServer::SetOnCmd(Handler); }
  Word GetPort() override { return TBufCmdServer::GetPort(); }
  void SetPort(Word Port) override { TBufCmdServer::SetPort(Port); }
  // Deactivating interrupts the running statements and returns when they
  // have ended; queued requests are dropped.
  void SetActive(Boolean Value) override;
  Boolean GetActive() override { return TBufCmdServer::GetActive(); }
  // Without a login check every request is refused.
  void SetOnLogin(TOnDbLogin Callback, void* Data) override;
  void OpenW(const char16_t* ConnectionString) override;
  void Open(const char* ConnectionString) override;
  using Tv4PackUdpServer::Open;

  bool IsOpen() const;

 protected:
  // Runs on a worker thread.
  void DoCmd(Cardinal IP, Word Port, const void* InBuf, Integer InLen, void* OutBuf,
             Integer& OutLen) override;
  // Queues requests of the server's kind for the workers.
  bool DeferCmd(Cardinal IP, Word Port, const bufcmd::TBufCmdFrame& Frame) override;

 private:
  struct TJob {
    Cardinal IP = 0;
    Word Port = 0;
    Cardinal RequestID = 0;
    Byte Flag = 0;
    std::vector<Byte> Data;
  };
  // A connection of the pool with the limits it was set up for.
  struct TPooled {
    std::unique_ptr<plat::DbConnection> Conn;
    Cardinal TimeoutMs = 0;
    std::uint64_t Generation = 0;
  };

  void OpenConnection(std::string_view conn);
  std::unique_ptr<plat::DbConnection> Connect(const std::string& conn, Cardinal timeout_ms,
                                              std::string& error);
  // A connection for one statement; an empty Conn when the database is
  // not open.
  TPooled CheckOut();
  // Back to the pool when keep is set and the database was not reopened
  // meanwhile; dropped otherwise.
  void CheckIn(TPooled pooled, bool keep);
  bool Login(Cardinal IP, Word Port, const dbudp::TDbRequest& req);
  void StartWorkers();
  void WorkLoop();
  // Interrupts the running statements until none runs.
  void StopStatements();

  mutable std::mutex limits_mu_;
  TDbServerLimits limits_;

  // The pool: the connection string, idle connections and those in use.
  mutable std::mutex pool_mu_;
  std::string conn_;
  std::uint64_t generation_ = 0;
  std::vector<TPooled> idle_;
  std::vector<plat::DbConnection*> busy_;
  std::atomic<bool> cancel_{false};  // statements fail while set

  // Requests waiting for a worker.
  std::mutex queue_mu_;
  std::condition_variable queue_cv_;
  std::condition_variable idle_cv_;
  std::deque<TJob> queue_;
  int running_ = 0;
  bool quit_ = false;
  std::vector<std::thread> workers_;

  std::mutex login_mu_;
  TOnDbLogin on_login_ = nullptr;
  void* login_data_ = nullptr;
  std::mutex login_call_mu_;  // one login check at a time

  // Lines that outside input can repeat at will go out at a bounded rate.
  plat::LogThrottle refused_log_{20, 10000};
  plat::LogThrottle dropped_log_{5, 10000};
  plat::LogThrottle param_log_{20, 10000};
};

extern "C" __attribute__((visibility("default"))) void __Get_db_Server_Class(Iv4db_Server** out);

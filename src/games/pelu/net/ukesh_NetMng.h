// The lamp-wheel client's connection to its game server: the reliable
// message endpoint, the queue of received messages and one sender per
// request.
//
// Threads: DoRecvPack runs on the endpoint's receive thread; it keeps only
// messages from ServerIP:ServerPort and appends a copy to Packs under the
// list's lock, nothing else. Everything else runs on the GUI thread. Packs
// exists before the socket opens and outlives the endpoint (whose threads
// are joined when it is freed), so no message ever reaches a freed list.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "intf.h"
#include "types.h"
#include "uLogLimiter.h"
#include "uNetRecord.h"
#include "uPollex_Intf.h"
#include "uqzThreadSafe.h"
#include "uqzudp_Server.h"

class Tkesh_NetMng {
 public:
  // The game server listens on this port.
  static constexpr Word kServerPort = 44008;
  // The endpoint resends unacknowledged fragments after this many ms.
  static constexpr Integer kResendMs = 200;
  // Transmissions of a request before the endpoint gives up on it.
  static constexpr Integer kTries = 100;
  // The logout goes out this often, once each, this many ms apart: the
  // table is closing and will not wait for acknowledgements.
  static constexpr Integer kLogoutSends = 5;
  static constexpr std::uint32_t kLogoutGapMs = 15;

  // Where the endpoint's socket comes from and who drives its work pass:
  // by default a socket of the outside library and the endpoint's own
  // thread; tests hand in a socket of their own or run the passes.
  struct TOptions {
    TqzudpServer::TWorkMode Mode = TqzudpServer::TWorkMode::Threaded;
    TIntf<IBaseudpServer2> Socket;
  };

  // Packs first, then the endpoint: resend interval, message callback,
  // socket opened on a port the system chooses.
  Tkesh_NetMng();
  explicit Tkesh_NetMng(TOptions Options);
  // The endpoint first (its threads joined: no callback after), then Packs.
  ~Tkesh_NetMng();
  Tkesh_NetMng(const Tkesh_NetMng&) = delete;
  Tkesh_NetMng& operator=(const Tkesh_NetMng&) = delete;

  // Received messages, oldest first; the pump empties it.
  std::unique_ptr<TThreadSafesPackList> Packs;
  std::unique_ptr<TqzudpServer> Server;

  // The game server, IPv4 in network byte order; read on the receive thread.
  std::atomic<Cardinal> ServerIP{0};
  std::atomic<Word> ServerPort{kServerPort};
  Cardinal UserID = 0;
  // Kept for the command-line start only; never logged.
  AnsiString Password;
  // 0 until the login answer; copied into every later request.
  Cardinal SessionID = 0;

  // One message to the server with kTries tries.
  void Send(const void* Buf, Integer Size);
  void Send(const TNetRecord& R) { Send(R.Data(), R.Size()); }

  // Stores the user id and sends 15000 with the MD5 digest of the
  // password's code-page bytes.
  void SendLogin(Cardinal AUserID, const AnsiString& APassword);
  void SendKeepAlive();
  void SendGameInfoRequest();
  void SendWinnersRequest();
  void SendBankerListRequest();
  void SendApplyBanker();
  void SendResignBanker();
  void SendDrawDone();
  void SendDeskSwitch(Byte On);
  // Texts over 200 bytes are not sent (false).
  bool SendChat(const AnsiString& Text);
  void SendBet(Integer Area, double Amount);
  // 15003 five times, one try each, 15 ms apart.
  void SendLogout();

  // The message callback given to the endpoint (its receive thread).
  static void DoRecvPack(void* Owner, Cardinal IP, Word Port, const void* Buf, Integer Size);

  // For tests and diagnostics.
  Word LocalPort();
  Integer QueuedCount();

 private:
  void SendHeader(Cardinal Cmd);

  TLogLimiter drop_log_;
};

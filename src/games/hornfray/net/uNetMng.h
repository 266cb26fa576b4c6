// The bull-game client's connection to its game server: a reliable
// packet-UDP endpoint of the class library, a cache of received messages,
// a 1 ms drain timer on the GUI thread with the 10-second heartbeat, and one
// sender per request.
//
// Threads: the endpoint's receive thread only checks the sender and puts a
// copy of the message into the cache; everything else, the handler
// included, runs on the GUI thread. The cache is used under one lock of our
// own, so a push never meets a count or a pop half done.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "types.h"
#include "uBullProto.h"
#include "uLogLimiter.h"
#include "uQuillet_Intf.h"

// Message handler: (Aip, Aport, Abuf, Asize) on the GUI thread.
using TOnudpReadPack = TMethod<Cardinal, Word, const void*, Integer>;

class TNetMng {
 public:
  // The game server listens on this port.
  static constexpr Word kServerPort = 44015;
  // The endpoint resends unacknowledged chunks after this many ms.
  static constexpr Integer kResendMs = 200;
  // Requests are acknowledged with this many tries; heartbeat and logout
  // go out once.
  static constexpr Integer kTries = 30;
  static constexpr Integer kOnce = 1;
  // The logout goes out this many times in a row.
  static constexpr Integer kLogOutRepeats = 10;
  // Heartbeat when more than this many ms passed since the last one.
  static constexpr Cardinal kHeartbeatMs = 10000;
  // Messages handed on per 1 ms tick, so one tick never holds the GUI long.
  static constexpr Integer kDrainPerTick = 10;
  // Largest message the cache takes.
  static constexpr Integer kMaxMessage = 51200;

  // Steps of creation: cache and endpoint, resend interval, receive
  // callback, the 1 ms timer (enabled), the endpoint bound to a free port.
  TNetMng();
  // Stops the timer, then the endpoint (its threads are joined, so no
  // callback comes after), then frees the cache.
  ~TNetMng();
  TNetMng(const TNetMng&) = delete;
  TNetMng& operator=(const TNetMng&) = delete;

  // ---- Requests; none reports a result or waits for the login.
  // Stores the user id, then sends the login with the password's digest.
  void SendLogin(Cardinal AUserID, const UnicodeString& AUserPass);
  void SendLogOut();
  // A line of more than 1,024 characters is not sent.
  void SendChat(const UnicodeString& s);
  void SendBankerGet();
  void SendBankerCancel();
  void SendBetting(Integer iCard, double iMoney);
  void SendRefresh();
  void SendGetCHis();
  void SendGetBank(double AMoney, const UnicodeString& APassword);
  void SendSaveBank(double AMoney);
  void SendLogGetMoney(double AMoney);
  // Tickets whose count is outside 0..20 are refused (false, a log line).
  bool SendCBet(const TCItemA& AList, double AMoney);

  // ---- Properties
  TOnudpReadPack GetOnPack() const { return FOnPack; }
  void SetOnPack(TOnudpReadPack Value) { FOnPack = Value; }
  // Network byte order. Only messages from ServerIP:ServerPort are taken.
  Cardinal GetServerIP() const { return _ServerIP.load(); }
  void SetServerIP(Cardinal Value) { _ServerIP.store(Value); }
  Word GetServerPort() const { return _ServerPort.load(); }
  void SetServerPort(Word Value) { _ServerPort.store(Value); }
  Cardinal GetSessionID() const { return _SessionID; }
  void SetSessionID(Cardinal Value) { _SessionID = Value; }

  // The logged-in user, written directly by the main window.
  Cardinal _UserID = 0;

  // ---- For tests and diagnostics
  Word LocalPort();
  Integer CachedCount();
  // The receive callback given to the endpoint (its receive thread).
  static void STDCALL OnUdpPack(void* Owner, Cardinal IP, Word Port, const void* Buf,
                                Integer Size);

 private:
  void DoTimer(TsTimer* Sender);
  void SendShake();
  void SendHeader(Cardinal Cmd, Integer Tries);
  void Send(const TNetRecord& R, Integer Tries);
  bool FromServer(Cardinal IP, Word Port, const void* Buf, Integer Size);

  TIntf<Iv4PackUdpServer> _udp;
  std::unique_ptr<TsTimer> _Timer;
  TIntf<Iv4PackCache> _PackCache;
  std::atomic<Cardinal> _ServerIP{0};
  std::atomic<Word> _ServerPort{0};
  Cardinal _SessionID = 0;
  Cardinal _LastShakTick = 0;
  TOnudpReadPack FOnPack;

  std::mutex FCacheLock;
  // The drain's item: header and the largest message, 8-byte aligned,
  // allocated once.
  std::vector<std::uint64_t> FItem;
  TLogLimiter FDropLog;
};

// The chat-room client's connection to the hall server: builds and sends the
// hall requests over the class library's packet-UDP transport and hands each
// received answer to its owner on the GUI thread, one per 1 ms tick.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "uNetPackQueue.h"
#include "uQuillet_Intf.h"

class TCommon;

// Receive handler of the owner: (Data, IP, Port, Buf, Size), GUI thread.
using THallPackProc = void(STDCALL*)(void* Data, Cardinal IP, Word Port, const void* Buf,
                                     Integer Size);

class THallNetMng {
 public:
  static constexpr Word kHallPort = 5202;
  static constexpr Cardinal kKeepAliveMs = 10000;
  static constexpr Cardinal kTrimMs = 180000;
  static constexpr Integer kLogoutRepeats = 5;

  // Session: where the user id and session key are read from (the global
  // session object when none is given).
  explicit THallNetMng(TCommon* Session = nullptr);
  ~THallNetMng();
  THallNetMng(const THallNetMng&) = delete;
  THallNetMng& operator=(const THallNetMng&) = delete;

  // Requests.
  void SendLogin(Cardinal UserID, const UnicodeString& Password);
  void SendGetUserInfo(Cardinal UserID);
  // Profile: the 536-byte own profile record; a shorter one is zero-padded.
  void SendSaveUserInfo(const void* Profile, Integer ProfileSize, bool ChangePassword,
                        const UnicodeString& PassA, const UnicodeString& PassB);
  void SendEnterRoom(Byte LineCode, Cardinal RoomID);
  void SendLogout();
  void SendKeepAlive();
  void SendRegister(Cardinal Sex, const UnicodeString& NickName, const UnicodeString& Password,
                    const UnicodeString& EMail);
  void SendGetDbConfig();
  void SendPing(Cardinal IP);

  // Addresses of the configured server lines (network byte order): line
  // probe answers are taken from these only. Filled from the session's
  // configuration at creation.
  void SetLines(const std::vector<Cardinal>& IPs);

  // The hall server of the selected line (network byte order).
  std::atomic<Cardinal> ServerIP{0};
  THallPackProc OnPack = nullptr;
  void* OnPackData = nullptr;

  // The transport's local port (tests, diagnostics).
  Word LocalPort();
  // Receive callback handed to the transport (receive thread).
  static void STDCALL OnTransportPack(void* Data, Cardinal IP, Word Port, const void* Buf,
                                      Integer Size);

 private:
  void Poll();
  bool Accept(Cardinal IP, Word Port, const void* Buf, Integer Size);
  void Send(Cardinal IP, const class TNetRecord& R, Integer Tries);
  Cardinal SessionUserID() const;
  Cardinal SessionKey() const;

  TCommon* FSession;
  TIntf<Iv4PackUdpServer> Transport;
  TNetPackQueue Queue;
  std::unique_ptr<TsTimer> Timer;
  Cardinal LastKeepAlive = 0;
  Cardinal LastTrim = 0;

  std::mutex FLinesMu;
  std::vector<Cardinal> FLines;
  // An answer to a login or registration is taken only while one is out.
  std::atomic<bool> FLoginPending{false};
  std::atomic<bool> FRegisterPending{false};
  TLogLimiter FDropLog;
};

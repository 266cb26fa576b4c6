// The two listener-thread endpoints: TsidudpServer (IBaseudpServer) and
// TsidudpServer2 (IBaseudpServer2, with simulated loss).
//
// Each datagram is read into an 8,092-byte buffer on the listener thread
// and handed to the callback in place; a longer one is dropped whole and
// logged (at most once a second), never delivered cut. Whatever the
// callback raises is logged and the thread goes on with the next datagram.
// Failures of SetActive are logged as "BaseudpError: <message>" and leave
// the endpoint closed; Send reports nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "net.h"
#include "uLogLimiter.h"
#include "uPollex_Intf.h"
#include "usUdpShared.h"

namespace pollex {

// The socket and listener thread under both endpoints.
class TsIdUdpListener {
 public:
  // Largest datagram handed on.
  static constexpr int kReadBuffer = 8092;

  // Called on the listener thread for each datagram; Buf is the thread's
  // buffer, the callee's to change.
  using TDeliver = void (*)(void* Owner, Cardinal IP, Word Port, void* Buf, Integer Size);

  TsIdUdpListener(const char* ClassName, TDeliver Deliver, void* Owner);
  ~TsIdUdpListener();
  TsIdUdpListener(const TsIdUdpListener&) = delete;
  TsIdUdpListener& operator=(const TsIdUdpListener&) = delete;

  // The binding's port: the one set for it, the bound one once opened.
  Word GetPort() const { return FBindingPort.load(); }
  // Closes the listener and sets the port of its next binding.
  void SetBindingPort(Word Port);
  void SetActive(bool Value);
  bool GetActive() const { return FActive.load(); }
  // One datagram while open; IP 0 and failures send nothing, silently.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // Closes and joins the thread (from inside the callback: the thread ends
  // when the callback returns).
  void Close();

 private:
  void Open();
  static bool DoUdpRead(void* Self);

  const char* const FClassName;
  const TDeliver FDeliver;
  void* const FOwner;
  std::atomic<Word> FBindingPort{0};
  std::atomic<bool> FActive{false};
  TLogLimiter FDropLog;
  // Senders share the socket; opening and closing take it exclusively.
  std::shared_mutex FSocketLock;
  plat::UdpSocket FSocket;
  plat::ReceiveThread FThread;
};

class TsidudpServer final : public TIntfImpl<IBaseudpServer> {
 public:
  TsidudpServer();
  ~TsidudpServer() override;

  Word GetPort() override;
  // Stores the port; unless another socket holds it, also closes the
  // endpoint and makes it the port of the next opening.
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead Callback, void* Data) override;
  void GetOnRead(TOnUdpRead& Callback, void*& Data) override;
  // One datagram while open and IP is not 0.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

 private:
  static void Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size);

  std::atomic<Word> FPort{0};
  TsCallbackSlot<TOnUdpRead> FOnRead;
  TsIdUdpListener FListener;  // last: its thread ends before the rest goes
};

class TsidudpServer2 final : public TIntfImpl<IBaseudpServer2> {
 public:
  // Seed: of the loss generator (tests give one; otherwise a random one).
  explicit TsidudpServer2(std::uint32_t Seed = TsLossRate::RandomSeed());
  ~TsidudpServer2() override;

  // The port the system chose while open (0 before the first opening).
  Word GetPort() override;
  // Only stored: the endpoint always opens on a port the system chooses.
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead2 Callback, void* Data) override;
  void SetLossRate(Integer Percent) override;
  // Only stored: the endpoint always opens on every address.
  void SetBindIP(const char* IP) override;
  // One datagram while open, unless the loss draw drops it.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

  Word StoredPort() const { return FPort.load(); }
  std::string StoredBindIP();

 private:
  static void Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size);

  std::atomic<Word> FPort{0};
  std::mutex FBindLock;
  std::string FBindIP;
  TsLossRate FLoss;
  TsCallbackSlot<TOnUdpRead2> FOnRead;
  TsIdUdpListener FListener;  // last: its thread ends before the rest goes
};

}  // namespace pollex

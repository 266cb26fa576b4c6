// The two endpoints on the library's raw socket (TqnUDPSocket):
// TQnUdpServer (IBaseudpServer) and TQnudpServer2 (IBaseudpServer2, with
// simulated loss and a bind address).
//
// Each datagram is read into a 2,048-byte buffer on the socket's receive
// thread; a longer one is lost. Socket errors are cleared by the endpoint's
// error handler, so a failed opening leaves the endpoint closed without a
// word and a failed send is simply lost. SetPort raises EsPortIsUsed for a
// port another socket holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "qnUdpServer.h"
#include "uPollex_Intf.h"
#include "usUdpShared.h"

namespace pollex {

// Socket, receive path and port rules both endpoints share.
class TsQnUdpCore {
 public:
  static constexpr int kReadBuffer = 2048;
  static constexpr int kSocketBuffer = 524288;  // absorbs bursts, as the first library's

  using TDeliver = void (*)(void* Owner, Cardinal IP, Word Port, void* Buf, Integer Size);

  TsQnUdpCore(const char* ClassName, TDeliver Deliver, void* Owner);
  ~TsQnUdpCore();
  TsQnUdpCore(const TsQnUdpCore&) = delete;
  TsQnUdpCore& operator=(const TsQnUdpCore&) = delete;

  Word GetPort() const { return FSocket.GetPort(); }
  // Raises EsPortIsUsed when Port is not 0 and another socket holds it;
  // otherwise stores it for the next opening.
  void SetPort(Word Port);
  void SetActive(bool Value);
  bool GetActive() const { return FSocket.GetActive(); }
  // The address of the next opening; nothing (text that names no address)
  // lets that opening fail quietly.
  void SetBindIP(std::optional<plat::Ipv4> IP);
  // One datagram while open; IP 0 and failures send nothing, silently.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // Closes the socket and ends its thread.
  void Close() noexcept;

 private:
  static bool DoDataRead(void* Self, TqnUDPSocket& Sender);
  static void DoError(void* Self, TqnUDPSocket& Sender, TUDPErrorKind Kind, int& Code);

  const char* const FClassName;
  const TDeliver FDeliver;
  void* const FOwner;
  std::atomic<bool> FBindValid{true};
  TqnUDPSocket FSocket;
};

class TQnUdpServer final : public TIntfImpl<IBaseudpServer> {
 public:
  TQnUdpServer();
  ~TQnUdpServer() override;

  Word GetPort() override;
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead Callback, void* Data) override;
  void GetOnRead(TOnUdpRead& Callback, void*& Data) override;
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

 private:
  static void Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size);

  TsCallbackSlot<TOnUdpRead> FOnRead;
  TsQnUdpCore FCore;  // last: its thread ends before the rest goes
};

class TQnudpServer2 final : public TIntfImpl<IBaseudpServer2> {
 public:
  // Seed: of the loss generator (tests give one; otherwise a random one).
  explicit TQnudpServer2(std::uint32_t Seed = TsLossRate::RandomSeed());
  ~TQnudpServer2() override;

  Word GetPort() override;
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead2 Callback, void* Data) override;
  void SetLossRate(Integer Percent) override;
  // The next opening binds to this address.
  void SetBindIP(const char* IP) override;
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

 private:
  static void Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size);

  TsLossRate FLoss;
  TsCallbackSlot<TOnUdpRead2> FOnRead;
  TsQnUdpCore FCore;  // last: its thread ends before the rest goes
};

}  // namespace pollex

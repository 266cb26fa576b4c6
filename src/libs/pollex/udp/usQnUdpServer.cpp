/*
 * Two UDP endpoint classes forward to one shared core, which owns the socket and its error
 * handling. A received datagram goes from the socket's read event to DoDataRead, then through the
 * core's function pointer to the owner's static Deliver, which calls the user's callback. Sends
 * run the other way, and the second class may first drop one to simulate loss. Port and bind
 * address are set on the core before it is activated.
 */
#include "usQnUdpServer.h"

#include <exception>

#include "portcheck.h"

namespace pollex {

// ----- TsQnUdpCore ----------------------------------------------------------------------

TsQnUdpCore::TsQnUdpCore(const char* ClassName, TDeliver Deliver, void* Owner)
    : FClassName(ClassName), FDeliver(Deliver), FOwner(Owner), FSocket(kSocketBuffer) {
  FSocket.SetOnError(&DoError, this);
  FSocket.SetOnRead(&DoDataRead, this);
}

TsQnUdpCore::~TsQnUdpCore() { Close(); }

void TsQnUdpCore::Close() noexcept {
  try {
    FSocket.SetActive(false);
  } catch (...) {
    // closing raises nothing; nothing may leave a destructor anyway
  }
}

// The check runs before the socket is touched, so a refused port leaves the earlier setting in
// place. Port 0 skips it.
void TsQnUdpCore::SetPort(Word Port) {
  if (Port != 0 && plat::UdpPortInUse(Port)) throw EsPortIsUsed(Port);
  FSocket.SetPort(Port);
}

// An empty IP still hands the any-address to the socket, so FBindValid must record the difference:
// without it, SetActive(true) would open the endpoint on every interface.
void TsQnUdpCore::SetBindIP(std::optional<plat::Ipv4> IP) {
  FBindValid.store(IP.has_value());
  FSocket.SetBindIP(IP.value_or(plat::kIpv4Any));
}

void TsQnUdpCore::SetActive(bool Value) {
  // Asking for the present state does nothing. The bind check below applies to opening only, so an
  // open endpoint can still be closed after a bad bind address was set.
  if (Value == FSocket.GetActive()) return;
  if (Value && !FBindValid.load()) return;  // no address to bind to: stays closed
  try {
    FSocket.SetActive(Value);
  } catch (const std::exception& e) {
    // Only the steps after binding can still fail here (buffers, thread);
    // the socket is left closed.
    UdpLog("BaseudpError: %s.SetActive Port:%d Error:%s", FClassName, FSocket.GetPort(), e.what());
  }
}

void TsQnUdpCore::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // Address 0 reaches no host (this system would deliver it locally).
  if (IP == 0 || !FSocket.GetActive()) return;
  try {
    FSocket.SendBuf(IP, Port, Buf, Size);
  } catch (...) {
    // a lost datagram, as UDP may lose it anyway
  }
}

// Returns false only when the socket had nothing to read. An empty datagram (size 0) gives true
// without a callback, and so does a read or callback that threw.
bool TsQnUdpCore::DoDataRead(void* Self, TqnUDPSocket& Sender) {
  auto* me = static_cast<TsQnUdpCore*>(Self);
  // Copied up front because the handlers below log it after the callback may have released the
  // endpoint.
  const char* const name = me->FClassName;
  alignas(16) char buf[kReadBuffer];
  // Declared outside the try so that the log lines can show how far the read got; all three are
  // still 0 if RecvBuf itself throws.
  int size = 0;
  Cardinal ip = 0;
  Word port = 0;
  try {
    size = Sender.RecvBuf(buf, kReadBuffer);
    if (size == TqnUDPSocket::kRecvNothing) return false;
    if (size > 0) {
      ip = Sender.GetRemoteIP();
      port = Sender.GetRemotePort();
      // Nothing of the endpoint is touched after the call: the callback may
      // close or release it.
      me->FDeliver(me->FOwner, ip, port, buf, size);
    }
  } catch (const std::exception& e) {
    UdpLog("%s.DoDataRead Error IP:%s Port:%d Size:%d Error:%s", name,
           plat::Ipv4ToText(ip).c_str(), port, size, e.what());
  } catch (...) {
    UdpLog("%s.DoDataRead Error IP:%s Port:%d Size:%d Error:%s", name,
           plat::Ipv4ToText(ip).c_str(), port, size, "unknown exception");
  }
  return true;
}

void TsQnUdpCore::DoError(void*, TqnUDPSocket&, TUDPErrorKind, int& Code) { Code = 0; }

// ----- TQnUdpServer ---------------------------------------------------------------------

TQnUdpServer::TQnUdpServer() : FCore("TQnUdpServer", &Deliver, this) {}

// Closing comes first, while the callback slot that Deliver reads still exists.
TQnUdpServer::~TQnUdpServer() { FCore.Close(); }

Word TQnUdpServer::GetPort() { return FCore.GetPort(); }

void TQnUdpServer::SetPort(Word Port) { FCore.SetPort(Port); }

void TQnUdpServer::SetActive(Boolean Value) { FCore.SetActive(Value); }

Boolean TQnUdpServer::GetActive() { return FCore.GetActive(); }

void TQnUdpServer::SetOnRead(TOnUdpRead Callback, void* Data) { FOnRead.Set(Callback, Data); }

void TQnUdpServer::GetOnRead(TOnUdpRead& Callback, void*& Data) { FOnRead.Get(Callback, Data); }

void TQnUdpServer::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  FCore.Send(IP, Port, Buf, Size);
}

void TQnUdpServer::Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size) {
  TOnUdpRead callback;
  void* data;
  // Callback and data are fetched together into locals, so the callback may replace the handler
  // while it runs.
  static_cast<TQnUdpServer*>(Self)->FOnRead.Get(callback, data);
  if (callback) callback(data, IP, Port, Buf, Size);
}

// ----- TQnudpServer2 --------------------------------------------------------------------

TQnudpServer2::TQnudpServer2(std::uint32_t Seed)
    : FLoss(Seed), FCore("TQnudpServer2", &Deliver, this) {}

TQnudpServer2::~TQnudpServer2() { FCore.Close(); }

Word TQnudpServer2::GetPort() { return FCore.GetPort(); }

void TQnudpServer2::SetPort(Word Port) { FCore.SetPort(Port); }

void TQnudpServer2::SetActive(Boolean Value) { FCore.SetActive(Value); }

Boolean TQnudpServer2::GetActive() { return FCore.GetActive(); }

void TQnudpServer2::SetOnRead(TOnUdpRead2 Callback, void* Data) { FOnRead.Set(Callback, Data); }

void TQnudpServer2::SetLossRate(Integer Percent) { FLoss.SetRate(Percent); }

void TQnudpServer2::SetBindIP(const char* IP) { FCore.SetBindIP(BindAddressOf(IP)); }

void TQnudpServer2::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // The loss draw is made only while the endpoint is open. A send to address 0 still takes a draw,
  // since the core rejects that address afterwards.
  if (!FCore.GetActive() || FLoss.DropNext()) return;
  FCore.Send(IP, Port, Buf, Size);
}

void TQnudpServer2::Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size) {
  auto* me = static_cast<TQnudpServer2*>(Self);
  TOnUdpRead2 callback;
  void* data;
  me->FOnRead.Get(callback, data);
  if (callback) callback(data, me, IP, Port, Buf, Size);
}

}  // namespace pollex

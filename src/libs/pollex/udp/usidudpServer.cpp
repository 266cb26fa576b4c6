/*
 * Runs a UDP socket with its own receive thread and connects it to the two endpoint classes.
 * SetActive opens the socket and starts the thread, which calls DoUdpRead; each datagram goes
 * through FDeliver to the endpoint's Deliver, which looks up the stored callback and calls it on
 * that same thread. Sends run on the caller's thread under a shared lock, while opening and
 * closing the socket take the lock exclusively. The callback may send, or close the endpoint, from
 * inside the call.
 */
#include "usidudpServer.h"

#include <cerrno>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "portcheck.h"

namespace pollex {

// ----- TsIdUdpListener ------------------------------------------------------------------

TsIdUdpListener::TsIdUdpListener(const char* ClassName, TDeliver Deliver, void* Owner)
    : FClassName(ClassName), FDeliver(Deliver), FOwner(Owner) {}

TsIdUdpListener::~TsIdUdpListener() { Close(); }

// An open listener is closed even when the port stays the same, and nothing here reopens it: the
// caller has to call SetActive(true) again.
void TsIdUdpListener::SetBindingPort(Word Port) {
  Close();
  FBindingPort.store(Port);
}

void TsIdUdpListener::SetActive(bool Value) {
  if (Value == FActive.load()) return;
  try {
    if (Value) {
      Open();
    } else {
      Close();
    }
  } catch (const std::exception& e) {
    // In place of a message box: the endpoint stays closed.
    UdpLog("BaseudpError: %s.SetActive Port:%d Error:%s", FClassName, FBindingPort.load(), e.what());
  }
}

void TsIdUdpListener::Open() {
  {
    std::unique_lock lock(FSocketLock);
    if (const int err = FSocket.Open({.port = FBindingPort.load()}))
      throw std::runtime_error(plat::NetErrorText(err));
    // For port 0 this is the number the system picked. GetPort then reports it, and a later
    // opening asks for the same number unless SetBindingPort changes it.
    FBindingPort.store(FSocket.LocalPort());
  }
  // Set before the thread starts, so a callback that answers the very first datagram passes the
  // test in Send.
  FActive.store(true);
  if (const int err = FThread.Start(FSocket, -1, &DoUdpRead, nullptr, this)) {
    // Close takes FSocketLock itself, so Open's own lock had to end with the block above.
    Close();
    throw std::runtime_error(plat::NetErrorText(err));
  }
}

void TsIdUdpListener::Close() {
  FActive.store(false);
  FThread.Stop();  // joins, or lets the thread end after the running callback
  // Taken only after Stop: a callback still inside Send needs the shared lock, and joining its
  // thread while holding the exclusive one would deadlock.
  std::unique_lock lock(FSocketLock);
  FSocket.Close();
}

void TsIdUdpListener::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // Address 0 reaches no host (this system would deliver it locally).
  if (!FActive.load() || IP == 0 || Size < 0 || (!Buf && Size > 0)) return;
  std::shared_lock lock(FSocketLock);
  // Tested again under the lock, because Close may have run since FActive was read.
  if (FSocket.IsOpen()) (void)FSocket.SendTo(IP, Port, Buf, static_cast<std::size_t>(Size));
}

// Handles one datagram per call. False means there is nothing more to read for now, true that
// another read is worth trying.
bool TsIdUdpListener::DoUdpRead(void* Self) {
  auto* me = static_cast<TsIdUdpListener*>(Self);
  // Name and port are copied first, because the log lines in the handlers below may run after the
  // callback has released the listener.
  const char* const name = me->FClassName;
  const Word own_port = me->FBindingPort.load();
  alignas(16) char buf[kReadBuffer];
  const plat::UdpReceive r = me->FSocket.Receive(buf, sizeof buf);
  switch (r.status) {
    case plat::UdpReceive::Status::kWouldBlock:
      return false;
    case plat::UdpReceive::Status::kError:
      // An ICMP error for an earlier send was taken off the queue; any
      // other failure waits for the next wake-up.
      return r.error == ECONNREFUSED;
    case plat::UdpReceive::Status::kTruncated: {
      std::uint32_t held = 0;
      if (me->FDropLog.Allow(held))
        UdpLog("%s.doudpRead Error Port:%d Error:datagram of %u bytes from %s:%d over %d dropped "
               "(%u more dropped before)",
               name, own_port, static_cast<unsigned>(r.size), plat::Ipv4ToText(r.ip).c_str(),
               r.port, kReadBuffer, static_cast<unsigned>(held));
      return true;
    }
    case plat::UdpReceive::Status::kData:
      break;
  }
  // An empty datagram never reaches the callback, but reading goes on.
  if (r.size == 0) return true;
  try {
    // Nothing of the listener is touched after the call: the callback may
    // close or release the endpoint.
    me->FDeliver(me->FOwner, r.ip, r.port, buf, static_cast<Integer>(r.size));
  } catch (const std::exception& e) {
    UdpLog("%s.doudpRead Error Port:%d Error:%s", name, own_port, e.what());
  } catch (...) {
    UdpLog("%s.doudpRead Error Port:%d Error:%s", name, own_port, "unknown exception");
  }
  return true;
}

// ----- TsidudpServer --------------------------------------------------------------------

TsidudpServer::TsidudpServer() : FListener("TsidudpServer", &Deliver, this) {}

TsidudpServer::~TsidudpServer() { FListener.Close(); }

Word TsidudpServer::GetPort() { return FListener.GetPort(); }

void TsidudpServer::SetPort(Word Port) {
  FPort.store(Port);
  if (Port != 0 && plat::UdpPortInUse(Port)) return;
  FListener.SetBindingPort(Port);
}

void TsidudpServer::SetActive(Boolean Value) { FListener.SetActive(Value); }

Boolean TsidudpServer::GetActive() { return FListener.GetActive(); }

void TsidudpServer::SetOnRead(TOnUdpRead Callback, void* Data) { FOnRead.Set(Callback, Data); }

void TsidudpServer::GetOnRead(TOnUdpRead& Callback, void*& Data) { FOnRead.Get(Callback, Data); }

void TsidudpServer::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  FListener.Send(IP, Port, Buf, Size);
}

void TsidudpServer::Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size) {
  TOnUdpRead callback;
  void* data;
  // Get copies the pair and releases the slot's lock before the call, so the callback may itself
  // replace the callback without deadlock.
  static_cast<TsidudpServer*>(Self)->FOnRead.Get(callback, data);
  if (callback) callback(data, IP, Port, Buf, Size);
}

// ----- TsidudpServer2 -------------------------------------------------------------------

TsidudpServer2::TsidudpServer2(std::uint32_t Seed)
    : FLoss(Seed), FListener("TsidudpServer2", &Deliver, this) {}

TsidudpServer2::~TsidudpServer2() { FListener.Close(); }

Word TsidudpServer2::GetPort() { return FListener.GetPort(); }

void TsidudpServer2::SetPort(Word Port) { FPort.store(Port); }

void TsidudpServer2::SetActive(Boolean Value) { FListener.SetActive(Value); }

Boolean TsidudpServer2::GetActive() { return FListener.GetActive(); }

void TsidudpServer2::SetOnRead(TOnUdpRead2 Callback, void* Data) { FOnRead.Set(Callback, Data); }

void TsidudpServer2::SetLossRate(Integer Percent) { FLoss.SetRate(Percent); }

void TsidudpServer2::SetBindIP(const char* IP) {
  std::lock_guard lock(FBindLock);
  FBindIP = IP ? IP : "";
}

std::string TsidudpServer2::StoredBindIP() {
  std::lock_guard lock(FBindLock);
  return FBindIP;
}

void TsidudpServer2::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // A send on a closed endpoint is refused before the draw, so it uses up no number and a seeded
  // sequence of losses counts only sends made while open.
  if (!FListener.GetActive() || FLoss.DropNext()) return;
  FListener.Send(IP, Port, Buf, Size);
}

void TsidudpServer2::Deliver(void* Self, Cardinal IP, Word Port, void* Buf, Integer Size) {
  auto* me = static_cast<TsidudpServer2*>(Self);
  TOnUdpRead2 callback;
  void* data;
  me->FOnRead.Get(callback, data);
  // This callback also receives the endpoint itself, so one function can serve several endpoints.
  if (callback) callback(data, me, IP, Port, Buf, Size);
}

}  // namespace pollex

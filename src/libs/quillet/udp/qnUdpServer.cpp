// The raw UDP socket and the endpoint over it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "qnUdpServer.h"
#include "udpText.h"

namespace {

// SendBuf puts this header in front of each relayed datagram and v4RelayUnwrap takes it off: 4
// fixed bytes, 4 of address, 2 of port.
constexpr std::size_t kRelayHeader = 10;  // 00 00 00 01, IPv4 address, port

// High byte first, as the network expects: 8080 is 0x1F90 and is stored as 1F 90.
void PutPort(Byte* p, Word port) {
  p[0] = static_cast<Byte>(port >> 8);
  p[1] = static_cast<Byte>(port);
}

Word GetPortBE(const Byte* p) { return static_cast<Word>(p[0] << 8 | p[1]); }

// Empty text and text of only spaces or control characters count as blank. The unsigned cast
// matters: bytes from 0x80 up would be negative as plain signed char and would pass for blank.
bool BlankText(const AnsiString& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

TqnUDPSocket::TqnUDPSocket(int socket_buffer_size) : buffer_size_(socket_buffer_size) {}

TqnUDPSocket::~TqnUDPSocket() {
  if (GetActive()) Close();
}

// No lock guards the handler and its owner. Tv4QnUdpServerBase sets them in its constructor,
// before a receive thread can exist.
void TqnUDPSocket::SetOnError(TErrorEvent handler, void* owner) {
  on_error_ = handler;
  on_error_owner_ = owner;
}

void TqnUDPSocket::SetOnRead(TReadEvent handler, void* owner) {
  on_read_ = handler;
  on_read_owner_ = owner;
}

void TqnUDPSocket::SetOnTimeOut(TTimeOutEvent handler, void* owner) {
  on_timeout_ = handler;
  on_timeout_owner_ = owner;
}

void TqnUDPSocket::SetTimeOut(int ms) {
  timeout_ms_.store(ms);
  // A running thread is told directly; otherwise the stored value is used at the next Open.
  if (thread_.Running()) thread_.SetTimeout(ms);
}

void TqnUDPSocket::SetBroadcast(bool value) {
  broadcast_.store(value);
  // A shared lock is enough: it lets senders go on but keeps Close, which locks exclusively, from
  // closing the socket in between.
  std::shared_lock lock(socket_lock_);
  if (socket_.IsOpen()) (void)socket_.SetBroadcast(value);
}

void TqnUDPSocket::SetActive(bool value) {
  // Setting the current state again does nothing, so an open socket is not reopened and closing
  // twice is harmless.
  if (value == GetActive()) return;
  if (value) {
    Open();
  } else {
    Close();
  }
}

// The handler gets code by reference and may set it to 0 to swallow the error. Callers act on the
// returned value, so 0 means carry on and any other value means throw or log. Without a handler
// the code comes back unchanged.
int TqnUDPSocket::ReportError(TUDPErrorKind kind, int code) {
  if (on_error_) on_error_(on_error_owner_, *this, kind, code);
  return code;
}

// Binds the socket, then sets up the proxy and the buffers, and starts the receive thread last. A
// bind failure goes through the error handler, which may silence it; a later failure closes
// everything and is thrown on to the caller.
void TqnUDPSocket::Open() {
  int err;
  {
    std::unique_lock lock(socket_lock_);
    err = socket_.Open({.bind_ip = bind_ip_.load(),
                        .port = port_.load(),
                        .reuse_address = true,
                        .broadcast = broadcast_.load()});
    // The bound port is read back, so when port 0 was asked for, port_ now holds the one the
    // system chose.
    if (!err) port_.store(socket_.LocalPort());
  }
  if (err) {
    if (const int code = ReportError(TUDPErrorKind::Open, err))
      throw TUDPException(udptext::Message("初始化套接字发生错误，错误码是%d", code));
    return;  // the handler cleared the failure: stay closed, silently
  }
  // From here every failure closes everything again, so the socket is
  // either fully open or fully closed.
  try {
    // Runs after the bind, because the request to the proxy names the local port, and before the
    // thread starts, because the receive path reads the relay address.
    if (proxy_.Enabled) OpenProxy();
    if (const int e = socket_.SetSendBuffer(buffer_size_))
      throw TUDPException(udptext::Message("设置发送缓冲区错误。错误码是%d", e));
    send_buf_size_ = buffer_size_;
    if (const int e = socket_.SetReceiveBuffer(plat::UdpReceiveBufferFor(buffer_size_, recv_datagram_.load())))
      throw TUDPException(udptext::Message("设置接收缓冲区出错。错误码是%d", e));
    recv_buf_size_ = buffer_size_;
    // Set before the thread starts, so a handler called for the very first datagram already finds
    // the socket active and can answer it.
    active_.store(true);
    if (thread_.Start(socket_, timeout_ms_.load(), &ReadTrampoline, &TimeOutTrampoline, this) != 0)
      throw TUDPException(udptext::Message("建立监听线程发生错误!"));
  } catch (...) {
    // Close undoes whatever was reached, including the proxy connection and active_.
    Close();
    throw;
  }
}

void TqnUDPSocket::Close() {
  // Cleared first so that new sends turn back at their first check while the thread is being
  // stopped.
  active_.store(false);
  // Joins the receive thread, or lets it end after the handler that called
  // us; no lock is held here, as the handler may be sending.
  thread_.Stop();
  // Waits for senders that still hold the lock shared, so none of them is using socket_ when it
  // closes.
  std::unique_lock lock(socket_lock_);
  socket_.Close();
  // Datagrams of the closed socket are never delivered.
  if (batch_) batch_at_ = batch_->Count();
  proxy_socket_.Close();
  // Reset so that a later Open without a proxy sends directly again.
  relayed_ = false;
  relay_ip_ = 0;
  relay_port_ = 0;
}

// Performs the SOCKS5 handshake over TCP: agree on a login method, log in if asked, then request a
// UDP relay and store its address. The TCP connection stays open afterwards, since the relay lasts
// only as long as it does; Close ends both. Each step gets the same time limit, and each failure
// leaves by exception.
void TqnUDPSocket::OpenProxy() {
  const int limit = proxy_timeout_ms_;
  // Both lengths travel in one byte each; longer values cannot be sent and
  // are refused before anything goes out.
  if (proxy_.User.size() > 255 || proxy_.Password.size() > 255)
    throw TUDPException(udptext::Message("代理服务器身份验证失败!错误码是%d", EINVAL));

  const plat::Ipv4 proxy_ip = plat::ResolveHost(proxy_.Host);
  // A host that resolves to 0 is treated as not found, and no connection is tried.
  int err = proxy_ip ? proxy_socket_.Connect(proxy_ip, proxy_.Port, limit) : EHOSTUNREACH;
  if (err) throw TUDPException(udptext::Message("无法连接到代理服务器，错误码是%d", err));

  // Always throws, so the code after a call to it runs only when the step succeeded. The callers
  // test err first, because the reply bytes are filled in only when err is 0.
  auto refuse = [this](const char* utf8_message, int code) {
    proxy_socket_.Close();
    throw TUDPException(udptext::Message(utf8_message, code));
  };
  static const char kAuthFailed[] = "代理服务器身份验证失败!错误码是%d";
  static const char kNoUdp[] = "代理服务器不支持UDP!错误码是%d";

  Byte reply[2];
  // A blank user name offers only the method without login; a password alone is not sent.
  if (BlankText(proxy_.User)) {
    static const Byte kNoAuth[] = {0x05, 0x01, 0x00};
    err = proxy_socket_.SendAll(kNoAuth, sizeof kNoAuth, limit);
    if (!err) err = proxy_socket_.ReceiveExact(reply, 2, limit);
    // The code in the message is the socket error if there was one, otherwise the byte the proxy
    // answered with.
    if (err || reply[1] != 0x00) refuse(kAuthFailed, err ? err : reply[1]);
  } else {
    // Offers two methods, no login (0x00) and user with password (0x02); the proxy picks one in
    // reply[1].
    static const Byte kOffer[] = {0x05, 0x02, 0x00, 0x02};
    err = proxy_socket_.SendAll(kOffer, sizeof kOffer, limit);
    if (!err) err = proxy_socket_.ReceiveExact(reply, 2, limit);
    if (err || (reply[1] != 0x02 && reply[1] != 0x00)) refuse(kAuthFailed, err ? err : reply[1]);
    if (reply[1] == 0x02) {
      AnsiString request;
      request.reserve(3 + proxy_.User.size() + proxy_.Password.size());
      // For user "bob" and password "pw" the request is 01 03 b o b 02 p w, 8 bytes. The size
      // check at the top ensures that both lengths fit their byte.
      request += '\x01';
      request += static_cast<char>(proxy_.User.size());
      request += proxy_.User;
      request += static_cast<char>(proxy_.Password.size());
      request += proxy_.Password;
      err = proxy_socket_.SendAll(request.data(), request.size(), limit);
      if (!err) err = proxy_socket_.ReceiveExact(reply, 2, limit);
      if (err || reply[1] != 0x00) refuse(kAuthFailed, err ? err : reply[1]);
    }
    // 0x00: the proxy chose no authentication among the offered methods.
  }

  Byte request[10] = {0x05, 0x03, 0x00, 0x01};
  const plat::Ipv4 own_ip = socket_.LocalIp();
  // The address is copied as it lies in memory, while the port is a plain number and needs PutPort
  // to order its bytes.
  std::memcpy(request + 4, &own_ip, 4);
  PutPort(request + 8, socket_.LocalPort());
  err = proxy_socket_.SendAll(request, sizeof request, limit);
  Byte head[4];
  if (!err) err = proxy_socket_.ReceiveExact(head, 4, limit);
  if (err || head[0] != 0x05 || head[1] != 0x00) refuse(kNoUdp, err ? err : head[1]);
  // Read exactly the address the reply carries, whatever its type; only an
  // IPv4 relay can be used by this IPv4 socket.
  Byte addr[255 + 2];
  std::size_t addr_size = 0;
  switch (head[3]) {
    case 0x01: addr_size = 4 + 2; break;
    case 0x04: addr_size = 16 + 2; break;
    case 0x03: {
      // A host name comes with its own length byte: a name of 11 characters means 13 more bytes
      // with the port. The largest case, 255 + 2, is exactly the size of addr.
      Byte len = 0;
      err = proxy_socket_.ReceiveExact(&len, 1, limit);
      addr_size = static_cast<std::size_t>(len) + 2;
      break;
    }
    default: refuse(kNoUdp, head[3]);
  }
  if (!err) err = proxy_socket_.ReceiveExact(addr, addr_size, limit);
  if (err || head[3] != 0x01) refuse(kNoUdp, err ? err : head[3]);
  plat::Ipv4 relay_ip;
  std::memcpy(&relay_ip, addr, 4);
  // 0.0.0.0 means "the proxy's own address".
  relay_ip_ = relay_ip ? relay_ip : proxy_socket_.PeerIp();
  // The port follows the 4 address bytes.
  relay_port_ = GetPortBE(addr + 4);
  // Set only after the relay address is complete; a handshake that fails earlier leaves the socket
  // unrelayed.
  relayed_ = true;
}

// Sends one datagram, directly or through the relay. On an inactive socket, or with a negative
// size or a null buffer that has a size, it returns without a word; size 0 is allowed and sends an
// empty datagram.
void TqnUDPSocket::SendBuf(Cardinal ip, Word port, const void* buf, int size) {
  if (!GetActive()) return;
  // This exception does not pass through the error handler, so a handler cannot silence it.
  if (ip == plat::kIpv4Broadcast)
    throw TUDPException(udptext::Message("无效的远程主机地址!"));
  if (size < 0 || (!buf && size > 0)) return;
  int err;
  {
    std::shared_lock lock(socket_lock_);
    // Checked again under the lock, as Close may have run since the check of GetActive above.
    if (!socket_.IsOpen()) return;
    if (relayed_) {
      // The first four bytes mark an unfragmented datagram with an IPv4 address; the true target
      // follows, while the datagram itself goes to the relay.
      Byte head[kRelayHeader] = {0x00, 0x00, 0x00, 0x01};
      std::memcpy(head + 4, &ip, 4);
      PutPort(head + 8, port);
      err = socket_.SendTo2(relay_ip_, relay_port_, head, sizeof head, buf,
                            static_cast<std::size_t>(size));
    } else {
      err = socket_.SendTo(ip, port, buf, static_cast<std::size_t>(size));
    }
  }
  // EAGAIN means the send buffer is full; the datagram is dropped and not reported.
  if (err == 0 || err == EAGAIN) return;
  // The lock is already released here, so the handler may call Close, which needs it exclusively.
  if (const int code = ReportError(TUDPErrorKind::Send, err))
    throw TUDPException(udptext::Message("发送数据错误!错误号是%d", code));
}

std::size_t TqnUDPSocket::SendBufMany(const plat::UdpTarget* targets, std::size_t count,
                                      const void* buf, int size) {
  if (!GetActive() || size < 0 || (!buf && size > 0)) return 0;
  {
    std::shared_lock lock(socket_lock_);
    if (!socket_.IsOpen()) return 0;
    if (!relayed_) {
      std::size_t sent = 0;
      const int err = socket_.SendToMany(targets, count, buf, static_cast<std::size_t>(size), &sent);
      if (err == 0) return sent;
      // Released before the handler runs, for the same reason as in SendBuf.
      lock.unlock();
      if (const int code = ReportError(TUDPErrorKind::Send, err))
        throw TUDPException(udptext::Message("发送数据错误!错误号是%d", code));
      return sent;
    }
  }
  // Through the proxy every datagram carries its own relay header.
  for (std::size_t i = 0; i < count; ++i) SendBuf(targets[i].ip, targets[i].port, buf, size);
  // In relay mode this is the number of targets tried; a datagram that SendBuf drops quietly is
  // still counted.
  return count;
}

// Hands out one datagram per call but fetches them from the system in batches. While results are
// left in batch_ no system call is made; batch_at_ is the next one to deliver. Returns what
// RecvDone makes of the result: a byte count, kRecvNothing or kRecvDropped.
int TqnUDPSocket::RecvBuf(void* buf, int size) {
  if (size < 0) size = 0;
  const auto capacity = static_cast<std::size_t>(size);
  if (!batch_ || batch_at_ >= batch_->Count()) {
    if (!batch_ || batch_->Capacity() != capacity) {
      // As many slots as fit in kRecvBatchBytes, but at least one and at most kRecvBatch.
      // max(size, 1) avoids dividing by zero.
      const int slots = std::clamp(kRecvBatchBytes / std::max(size, 1), 1, kRecvBatch);
      batch_ = std::make_unique<plat::UdpReceiveBatch>(static_cast<std::size_t>(slots), capacity);
    }
    batch_at_ = 0;
    plat::UdpReceive failure;
    // Nothing was fetched, so failure says why: an empty queue or an error.
    if (socket_.ReceiveMany(*batch_, failure) == 0) return RecvDone(failure, buf);
  }
  const std::size_t i = batch_at_++;
  const plat::UdpReceive& r = batch_->Result(i);
  // Only complete datagrams are copied; for other results buf stays untouched.
  if (r.status == plat::UdpReceive::Status::kData) std::memcpy(buf, batch_->Data(i), r.size);
  return RecvDone(r, buf);
}

// Turns one receive result into RecvBuf's return value and records the sender. kRecvNothing means
// the queue is empty; kRecvDropped means something was consumed that the caller must not use, so
// it should ask again.
int TqnUDPSocket::RecvDone(const plat::UdpReceive& r, void* buf) {
  int err = 0;
  switch (r.status) {
    case plat::UdpReceive::Status::kWouldBlock:
      return kRecvNothing;
    case plat::UdpReceive::Status::kError:
      // An ICMP "port unreachable" for an earlier send: nothing to report.
      if (r.error == ECONNREFUSED) return kRecvDropped;
      err = r.error;
      break;
    case plat::UdpReceive::Status::kTruncated:
      // Larger than the buffer: dropped whole rather than delivered cut.
      err = EMSGSIZE;
      break;
    case plat::UdpReceive::Status::kData:
      break;
  }
  if (err) {
    // A handler that clears the code also suppresses the log line; the datagram counts as dropped
    // either way.
    if (const int code = ReportError(TUDPErrorKind::Receive, err)) {
      udptext::Log("TqnUDPSocket.RecvBuf Error IP:%s Port:%d Size:%d Error:%s",
                   plat::Ipv4ToText(r.ip).c_str(), r.port, 0,
                   udptext::Message("接收数据错误!错误号是%d", code).c_str());
    }
    return kRecvDropped;
  }
  if (!relayed_) {
    // Relaxed order is enough for the endpoint, which reads the sender back on the same thread
    // right after RecvBuf.
    remote_ip_.store(r.ip, std::memory_order_relaxed);
    remote_port_.store(r.port, std::memory_order_relaxed);
    return static_cast<int>(r.size);
  }
  // Through the relay: only the relay may send to us.
  if (r.ip != relay_ip_ || r.port != relay_port_) return kRecvDropped;
  Cardinal from = 0;
  Word from_port = 0;
  // Replaces the relay's address with that of the real sender and leaves the bare payload at the
  // start of buf.
  const int data = v4RelayUnwrap(static_cast<Byte*>(buf), r.size, from, from_port);
  if (data < 0) return kRecvDropped;
  remote_ip_.store(from, std::memory_order_relaxed);
  remote_port_.store(from_port, std::memory_order_relaxed);
  return data;
}

// Strips the relay header in place and returns the payload length, or -1 if the datagram is not
// usable. A 15-byte datagram leaves 5 bytes at the front and returns 5; one of just 10 bytes
// returns 0.
int v4RelayUnwrap(Byte* buf, std::size_t size, Cardinal& ip, Word& port) {
  // Only whole (fragment 0) IPv4 datagrams are understood.
  if (size < kRelayHeader || size - kRelayHeader > static_cast<std::size_t>(INT32_MAX)) return -1;
  if (buf[0] != 0 || buf[1] != 0 || buf[2] != 0 || buf[3] != 0x01) return -1;
  std::memcpy(&ip, buf + 4, 4);
  port = GetPortBE(buf + 8);
  const std::size_t data = size - kRelayHeader;
  // memmove is needed because source and target overlap once the payload is longer than the
  // header.
  std::memmove(buf, buf + kRelayHeader, data);
  return static_cast<int>(data);
}

// The return value says whether a datagram was consumed; false means the queue is empty.
bool TqnUDPSocket::ReadTrampoline(void* self) {
  auto* s = static_cast<TqnUDPSocket*>(self);
  if (s->on_read_) return s->on_read_(s->on_read_owner_, *s);
  // Nobody listens: datagrams taken before are dropped, then the next one
  // is taken off the queue.
  if (s->batch_ && s->batch_at_ < s->batch_->Count()) {
    // Moving the index to the end discards the whole fetched batch at once.
    s->batch_at_ = s->batch_->Count();
    return true;
  }
  char discard;
  // Receiving into zero bytes still removes the datagram from the queue, which keeps unread data
  // from piling up.
  return s->socket_.Receive(&discard, 0).status != plat::UdpReceive::Status::kWouldBlock;
}

void TqnUDPSocket::TimeOutTrampoline(void* self) {
  auto* s = static_cast<TqnUDPSocket*>(self);
  if (s->on_timeout_) s->on_timeout_(s->on_timeout_owner_);
}

// ---- Tv4QnUdpServerBase ----------------------------------------------------

Tv4QnUdpServerBase::Tv4QnUdpServerBase(const char* class_name, int read_buffer_size,
                                       int socket_buffer_size)
    : class_name_(class_name),
      read_buffer_size_(read_buffer_size < kMaxReadBuffer ? read_buffer_size : kMaxReadBuffer),
      socket_(socket_buffer_size) {
  // Both handlers get this object as owner, which the static functions cast back. The read size
  // was capped above at kMaxReadBuffer because DoDataRead receives into a stack array of that
  // size.
  socket_.SetOnError(&DoError, this);
  socket_.SetOnRead(&DoDataRead, this);
}

// Shutdown may have run before; on an inactive socket it does nothing.
Tv4QnUdpServerBase::~Tv4QnUdpServerBase() { Shutdown(); }

void Tv4QnUdpServerBase::Shutdown() noexcept {
  try {
    socket_.SetActive(false);
  } catch (...) {
    // closing raises nothing; nothing may leave a destructor anyway
  }
}

Word Tv4QnUdpServerBase::GetPort() { return socket_.GetPort(); }

void Tv4QnUdpServerBase::SetPort(Word Port) { socket_.SetPort(Port); }

void Tv4QnUdpServerBase::SetActive(Boolean Value) {
  try {
    socket_.SetActive(Value);
  } catch (const std::exception& e) {
    // The socket is left fully closed; the caller sees GetActive False.
    udptext::Log("%s.SetActive Error Port:%d Error:%s", class_name_, socket_.GetPort(), e.what());
  }
}

Boolean Tv4QnUdpServerBase::GetActive() { return socket_.GetActive(); }

void Tv4QnUdpServerBase::SetOnRead(TOnUdpRead Callback, void* Data) {
  // Callback and data change together under the lock, so DoRead cannot pair a new callback with
  // the old data.
  std::lock_guard lock(callback_lock_);
  callback_ = Callback;
  callback_data_ = Data;
}

void Tv4QnUdpServerBase::GetOnRead(TOnUdpRead& Callback, void*& Data) {
  std::lock_guard lock(callback_lock_);
  Callback = callback_;
  Data = callback_data_;
}

void Tv4QnUdpServerBase::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  try {
    socket_.SendBuf(IP, Port, Buf, Size);
  } catch (const std::exception& e) {
    udptext::Log("%s.Send Error IP:%s Port:%d Size:%d Error:%s", class_name_,
                 plat::Ipv4ToText(IP).c_str(), socket_.GetPort(), Size, e.what());
  }
}

// Returns what SendBufMany reports, or 0 after logging when it throws, even if some datagrams had
// already gone out.
std::size_t Tv4QnUdpServerBase::SendMany(const plat::UdpTarget* Targets, std::size_t Count,
                                         const void* Buf, Integer Size) {
  try {
    return socket_.SendBufMany(Targets, Count, Buf, Size);
  } catch (const std::exception& e) {
    udptext::Log("%s.Send Error Count:%d Port:%d Size:%d Error:%s", class_name_,
                 static_cast<int>(Count), socket_.GetPort(), Size, e.what());
    return 0;
  }
}

void Tv4QnUdpServerBase::DoRead(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // The pair is copied under the lock and called outside it, so a callback may call SetOnRead
  // without blocking itself.
  TOnUdpRead callback;
  void* data;
  {
    std::lock_guard lock(callback_lock_);
    callback = callback_;
    data = callback_data_;
  }
  // Nothing of this object is touched after the call: the callback may
  // deactivate or even release the endpoint.
  if (callback) callback(data, IP, Port, Buf, Size);
}

// Receives one datagram and passes it to the callback. False tells the receive thread that the
// queue is empty, true that something was consumed and more may follow.
bool Tv4QnUdpServerBase::DoDataRead(void* self, TqnUDPSocket& sender) {
  auto* me = static_cast<Tv4QnUdpServerBase*>(self);
  // Copied to a local because the callback may release this object, and the catch blocks below
  // still need the name.
  const char* const name = me->class_name_;
  // One datagram lands here, on the receive thread's stack, and is handed
  // to the callback in place.
  alignas(16) char buf[kMaxReadBuffer];
  // Declared outside the try so that the catch blocks can log as much as was known when the
  // exception came.
  int size = 0;
  Cardinal ip = 0;
  Word port = 0;
  try {
    size = sender.RecvBuf(buf, me->read_buffer_size_);
    if (size == TqnUDPSocket::kRecvNothing) return false;
    // Dropped and empty datagrams are consumed but do not reach the callback.
    if (size > 0) {
      ip = sender.GetRemoteIP();
      port = sender.GetRemotePort();
      me->DoRead(ip, port, buf, size);
    }
  } catch (const std::exception& e) {
    udptext::Log("%s.DoDataRead Error IP:%s Port:%d Size:%d Error:%s", name,
                 plat::Ipv4ToText(ip).c_str(), port, size, e.what());
  } catch (...) {
    udptext::Log("%s.DoDataRead Error IP:%s Port:%d Size:%d Error:%s", name,
                 plat::Ipv4ToText(ip).c_str(), port, size, "unknown exception");
  }
  return true;
}

void Tv4QnUdpServerBase::DoError(void*, TqnUDPSocket&, TUDPErrorKind kind, int& code) {
  // Send and receive failures are dropped quietly (a datagram is lost, as
  // UDP may lose it anyway); a failed activation stays an error so that it
  // is logged.
  if (kind != TUDPErrorKind::Open) code = 0;
}

/*
 * Runs a plain UDP socket with a listener thread that passes each datagram to one registered
 * callback. Activation opens the socket and then starts the thread; closing stops the thread first
 * and the socket after it. Senders on other threads share the socket under a lock that opening and
 * closing hold alone. Failures of the public calls end in the log rather than reaching the caller.
 */
#include "uv4idudpServer.h"

#include <cerrno>
#include <exception>
#include <stdexcept>

#include "udpText.h"

Tv4idudpServer::Tv4idudpServer(const char* class_name) : class_name_(class_name) { SetPort(0); }

Tv4idudpServer::~Tv4idudpServer() { Close(); }

Word Tv4idudpServer::GetPort() { return binding_port_.load(); }

void Tv4idudpServer::SetPort(Word Port) {
  try {
    Close();
    port_.store(Port);
    binding_port_.store(Port);
  } catch (const std::exception& e) {
    udptext::Log("%s.SetPort Error Port:%d Error:%s", class_name_, Port, e.what());
  }
}

void Tv4idudpServer::SetActive(Boolean Value) {
  if (Value == active_.load()) return;
  try {
    if (Value) {
      Open();
    } else {
      Close();
    }
  } catch (const std::exception& e) {
    udptext::Log("%s.SetActive Error Port:%d Error:%s", class_name_, port_.load(), e.what());
  }
}

Boolean Tv4idudpServer::GetActive() { return active_.load(); }

void Tv4idudpServer::SetOnRead(TOnUdpRead Callback, void* Data) {
  std::lock_guard lock(callback_lock_);
  callback_ = Callback;
  callback_data_ = Data;
}

void Tv4idudpServer::GetOnRead(TOnUdpRead& Callback, void*& Data) {
  std::lock_guard lock(callback_lock_);
  Callback = callback_;
  Data = callback_data_;
}

void Tv4idudpServer::Open() {
  {
    std::unique_lock lock(socket_lock_);
    if (const int err = socket_.Open({.port = binding_port_.load()}))
      throw std::runtime_error(plat::NetErrorText(err));
    // Closing does not reset this value, so after SetPort(0) a port the system picked, say 50123,
    // is asked for again at the next activation.
    binding_port_.store(socket_.LocalPort());
  }
  // Set before the thread starts, because a callback answering the very first datagram would
  // otherwise find Send doing nothing. The socket lock is already released here, as Close below
  // takes it again.
  active_.store(true);
  if (const int err = thread_.Start(socket_, -1, &DoUdpRead, nullptr, this)) {
    Close();
    throw std::runtime_error(plat::NetErrorText(err));
  }
}

void Tv4idudpServer::Close() {
  active_.store(false);
  // Stop runs without the socket lock: a callback inside Send needs that lock, and waiting for it
  // while holding the lock would deadlock.
  thread_.Stop();  // joins, or lets the thread end after the running callback
  std::unique_lock lock(socket_lock_);
  socket_.Close();
}

void Tv4idudpServer::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  if (!active_.load() || IP == 0 || Port == 0) return;
  if (Size < 0 || (!Buf && Size > 0)) return;
  int err;
  {
    std::shared_lock lock(socket_lock_);
    // Close may have run between the check of active_ and the lock, so the socket is tested again.
    if (!socket_.IsOpen()) return;
    err = socket_.SendTo(IP, Port, Buf, static_cast<std::size_t>(Size));
  }
  // EAGAIN means the send could not be done at once; the datagram is dropped without a log line.
  if (err && err != EAGAIN)
    udptext::Log("%s.Send Error IP:%s Port:%d Size:%d Error:%s", class_name_,
                 plat::Ipv4ToText(IP).c_str(), port_.load(), Size, plat::NetErrorText(err).c_str());
}

// Takes one datagram per call. False is returned only for an empty queue; a dropped or empty
// datagram still gives true.
bool Tv4idudpServer::DoUdpRead(void* self) {
  auto* me = static_cast<Tv4idudpServer*>(self);
  const Word stored_port = me->port_.load();
  alignas(16) char buf[kBufferSize];
  const plat::UdpReceive r = me->socket_.Receive(buf, sizeof buf);
  // Nothing queued, a failed read, or a datagram longer than the listener
  // reads: nothing to hand on (a long one is dropped whole, never cut).
  if (r.status == plat::UdpReceive::Status::kWouldBlock) return false;
  if (r.status != plat::UdpReceive::Status::kData || r.size == 0) return true;
  TOnUdpRead callback;
  void* data;
  {
    // The pair is copied together so function and data match, and the lock is gone before the
    // call, so a callback may itself call SetOnRead.
    std::lock_guard lock(me->callback_lock_);
    callback = me->callback_;
    data = me->callback_data_;
  }
  if (!callback) return true;
  try {
    // Nothing of the endpoint is touched after the call: the callback may
    // deactivate or release it.
    callback(data, r.ip, r.port, buf, static_cast<Integer>(r.size));
  } catch (const std::exception& e) {
    udptext::Log("%s.doudpRead Error Port:%d Error:%s", me->class_name_, stored_port, e.what());
  } catch (...) {
    udptext::Log("%s.doudpRead Error Port:%d Error:%s", me->class_name_, stored_port,
                 "unknown exception");
  }
  return true;
}

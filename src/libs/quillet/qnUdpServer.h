// The library's own UDP socket: bind, one receive thread that reports every
// readable datagram, sends, and an optional SOCKS5 UDP relay.
//
// Both raw UDP endpoints (8 KB and 48 KB variants) carry one of these; the
// variant decides the socket buffer size applied at activation.
#pragma once

#include <atomic>
#include <shared_mutex>
#include <stdexcept>
#include <string>

#include "net.h"
#include "types.h"

// Failures of the socket. The message is 8-bit code-page text, as the
// library's messages are.
class TUDPException : public std::runtime_error {
 public:
  explicit TUDPException(const AnsiString& message) : std::runtime_error(message) {}
};

// SOCKS5 proxy of the socket (RFC 1928 UDP ASSOCIATE, RFC 1929 user and
// password). Host is an address text or a host name.
struct TProxyInfo {
  bool Enabled = false;
  AnsiString Host;
  Word Port = 0;
  AnsiString User;
  AnsiString Password;
};

// What failed, as passed to the error handler.
enum class TUDPErrorKind : int { Open = 0, Send = 1, Receive = 2 };

class TqnUDPSocket {
 public:
  // Called on open, send and receive failures with the system error code;
  // a handler that sets the code to 0 keeps the failure from being raised
  // or logged.
  using TErrorEvent = void (*)(void* owner, TqnUDPSocket& sender, TUDPErrorKind kind, int& code);
  // Called on the receive thread when a datagram can be read. Returns true
  // when it took one from the queue (so the thread asks again at once),
  // false when nothing was queued.
  using TReadEvent = bool (*)(void* owner, TqnUDPSocket& sender);
  using TTimeOutEvent = void (*)(void* owner);

  // What RecvBuf returns besides a datagram's length.
  static constexpr int kRecvNothing = -1;  // nothing queued
  static constexpr int kRecvDropped = -2;  // one datagram was taken and dropped

  // socket_buffer_size: the send and receive buffer size the variant
  // applies at every activation.
  explicit TqnUDPSocket(int socket_buffer_size);
  ~TqnUDPSocket();
  TqnUDPSocket(const TqnUDPSocket&) = delete;
  TqnUDPSocket& operator=(const TqnUDPSocket&) = delete;

  // The requested port before activation (0 = any free port), the bound
  // port after it.
  Word GetPort() const { return port_.load(); }
  void SetPort(Word port) { port_.store(port); }

  // Opens or closes the socket when the value differs from Active. Opening
  // raises TUDPException on failure and leaves the socket fully closed.
  // Closing from inside the read handler is allowed: the receive thread ends
  // when the handler returns.
  void SetActive(bool value);
  bool GetActive() const { return active_.load(); }

  void SetOnError(TErrorEvent handler, void* owner);
  void SetOnRead(TReadEvent handler, void* owner);
  void SetOnTimeOut(TTimeOutEvent handler, void* owner);
  // Wait limit of the receive thread in milliseconds; -1 = none.
  void SetTimeOut(int ms);
  int GetTimeOut() const { return timeout_ms_.load(); }
  void SetBroadcast(bool value);
  bool GetBroadcast() const { return broadcast_.load(); }
  // Takes effect at the next activation.
  void SetProxy(const TProxyInfo& proxy) { proxy_ = proxy; }
  const TProxyInfo& GetProxy() const { return proxy_; }
  // Time limit of each step of the proxy exchange.
  void SetProxyTimeOut(int ms) { proxy_timeout_ms_ = ms; }

  int GetSendBufSize() const { return send_buf_size_; }
  int GetRecvBufSize() const { return recv_buf_size_; }
  // Source of the last datagram read.
  Cardinal GetRemoteIP() const { return remote_ip_.load(std::memory_order_relaxed); }
  Word GetRemotePort() const { return remote_port_.load(std::memory_order_relaxed); }
  // The relay's UDP address while a proxy association is open.
  plat::Ipv4 GetRelayIP() const { return relay_ip_; }
  Word GetRelayPort() const { return relay_port_; }

  // Sends one datagram (through the relay when the proxy is on). Does
  // nothing while closed. Raises TUDPException for the broadcast address and
  // for send failures the error handler leaves standing.
  void SendBuf(Cardinal ip, Word port, const void* buf, int size);
  // Reads one queued datagram into buf (the relay header removed): its
  // length, or kRecvNothing / kRecvDropped. Only for the read handler.
  int RecvBuf(void* buf, int size);

 private:
  void Open();
  void Close();
  void OpenProxy();
  // Passes a failure to the error handler; returns the code it leaves.
  int ReportError(TUDPErrorKind kind, int code);

  static bool ReadTrampoline(void* self);
  static void TimeOutTrampoline(void* self);

  const int buffer_size_;
  std::atomic<Word> port_{0};
  std::atomic<bool> active_{false};
  std::atomic<bool> broadcast_{false};
  std::atomic<int> timeout_ms_{-1};
  int send_buf_size_ = 8192;
  int recv_buf_size_ = 8192;
  std::atomic<Cardinal> remote_ip_{0};
  std::atomic<Word> remote_port_{0};

  TErrorEvent on_error_ = nullptr;
  void* on_error_owner_ = nullptr;
  TReadEvent on_read_ = nullptr;
  void* on_read_owner_ = nullptr;
  TTimeOutEvent on_timeout_ = nullptr;
  void* on_timeout_owner_ = nullptr;

  TProxyInfo proxy_;
  int proxy_timeout_ms_ = 10000;
  bool relayed_ = false;  // the open socket talks through the relay
  plat::Ipv4 relay_ip_ = 0;
  Word relay_port_ = 0;

  // Senders share the socket; opening and closing take it exclusively, so
  // a send never reaches a closed or reused descriptor.
  mutable std::shared_mutex socket_lock_;
  plat::UdpSocket socket_;
  plat::TcpStream proxy_socket_;
  plat::ReceiveThread thread_;
};

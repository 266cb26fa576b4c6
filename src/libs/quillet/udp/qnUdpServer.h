// The library's own raw UDP endpoint and the socket under it.
//
// TqnUDPSocket binds, runs one receive thread that reports every readable
// datagram, sends, and can talk through a SOCKS5 UDP relay.
// Tv4QnUdpServer is the Iv4BaseudpServer over it with an 8 KB read buffer
// and 512 KB socket buffers; Tv4QnUdpServerC (qnUdpServerC) is the 48 KB
// variant.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>

#include "net.h"
#include "types.h"
#include "uQuillet_Intf.h"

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

// Takes a datagram received from the SOCKS5 relay apart: checks its
// 10-byte header (reserved 00 00, fragment 0, IPv4 address type), reads the
// true source from it and moves the data to the front of buf. Returns the
// data length, or -1 for a datagram to drop.
int v4RelayUnwrap(Byte* buf, std::size_t size, Cardinal& ip, Word& port);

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
  // Local address the next activation binds to; 0 (the default) binds to
  // every address.
  plat::Ipv4 GetBindIP() const { return bind_ip_.load(); }
  void SetBindIP(plat::Ipv4 ip) { bind_ip_.store(ip); }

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
  // The size of the datagrams the receive buffer is meant for (0: none).
  // With one set, the system is asked at the next opening for room for as
  // many of them as the recorded size holds counting payload bytes only;
  // GetRecvBufSize still gives the recorded size.
  void SetRecvBufDatagram(int bytes) { recv_datagram_.store(bytes); }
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
  // Sends one datagram to each target, many per system call where no proxy
  // sits in between. Targets with IP or port 0 must not be passed. Returns
  // the number sent; raises as SendBuf does.
  std::size_t SendBufMany(const plat::UdpTarget* targets, std::size_t count, const void* buf,
                          int size);
  // Reads one queued datagram into buf (the relay header removed): its
  // length, or kRecvNothing / kRecvDropped. Only for the read handler.
  // The system is asked for up to kRecvBatch datagrams at a time; the
  // ones not yet read wait here for the next calls.
  int RecvBuf(void* buf, int size);
  // Room for the datagrams one system call takes (fewer for large reads).
  static constexpr int kRecvBatch = 16;
  static constexpr int kRecvBatchBytes = 131072;

 private:
  void Open();
  void Close();
  void OpenProxy();
  // Passes a failure to the error handler; returns the code it leaves.
  int ReportError(TUDPErrorKind kind, int code);

  // The rest of RecvBuf for one receive outcome (data already in buf).
  int RecvDone(const plat::UdpReceive& r, void* buf);
  static bool ReadTrampoline(void* self);
  static void TimeOutTrampoline(void* self);

  const int buffer_size_;
  std::atomic<Word> port_{0};
  std::atomic<plat::Ipv4> bind_ip_{plat::kIpv4Any};
  std::atomic<bool> active_{false};
  std::atomic<bool> broadcast_{false};
  std::atomic<int> timeout_ms_{-1};
  int send_buf_size_ = 8192;
  int recv_buf_size_ = 8192;
  std::atomic<int> recv_datagram_{0};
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
  // Datagrams taken by the last system call; receive thread only.
  std::unique_ptr<plat::UdpReceiveBatch> batch_;
  std::size_t batch_at_ = 0;
};

// The code both raw UDP endpoints share. The variant fixes the class name
// its log lines carry, the largest datagram it reads and its socket buffers.
class Tv4QnUdpServerBase : public TIntfImpl<Iv4BaseudpServer> {
 public:
  Word GetPort() override;
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead Callback, void* Data) override;
  void GetOnRead(TOnUdpRead& Callback, void*& Data) override;
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;
  // The same datagram to many targets (a relay's fan-out); failures are
  // logged like Send's. Returns the number sent.
  std::size_t SendMany(const plat::UdpTarget* Targets, std::size_t Count, const void* Buf,
                       Integer Size);

  // The socket, for what the interface does not carry (proxy, time-out).
  TqnUDPSocket& Socket() { return socket_; }

  static constexpr int kMaxReadBuffer = 49152;

 protected:
  Tv4QnUdpServerBase(const char* class_name, int read_buffer_size, int socket_buffer_size);
  ~Tv4QnUdpServerBase() override;

  // Hands one datagram to the receive callback.
  virtual void DoRead(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // Closes the socket and ends its thread. The final classes call it first
  // in their destructors, so the thread is gone before any part of the
  // object is torn down.
  void Shutdown() noexcept;

 private:
  static bool DoDataRead(void* self, TqnUDPSocket& sender);
  static void DoError(void* self, TqnUDPSocket& sender, TUDPErrorKind kind, int& code);

  const char* const class_name_;
  const int read_buffer_size_;
  TqnUDPSocket socket_;
  std::mutex callback_lock_;  // guards the pair below
  TOnUdpRead callback_ = nullptr;
  void* callback_data_ = nullptr;
};

// Endpoint of __Get_qn_udp_Server: datagrams up to 8,192 bytes.
class Tv4QnUdpServer final : public Tv4QnUdpServerBase {
 public:
  static constexpr int kReadBuffer = 8192;
  static constexpr int kSocketBuffer = 524288;
  Tv4QnUdpServer() : Tv4QnUdpServerBase("Tv4QnUdpServer", kReadBuffer, kSocketBuffer) {}
  ~Tv4QnUdpServer() override { Shutdown(); }
};

// Defined in a file of its own, so other libraries can link the classes
// above without taking the factory's name.
extern "C" __attribute__((visibility("default"))) void __Get_qn_udp_Server(Iv4BaseudpServer** Intf);

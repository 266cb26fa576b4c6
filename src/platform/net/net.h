// Sockets for the programs and libraries: IPv4 UDP sockets, a TCP stream for
// proxy control connections, a receive thread per socket, and address
// helpers.
//
// Addresses are handled as the programs' interfaces carry them: an IPv4
// address is a 32-bit value in network byte order (the bytes of 127.0.0.1
// are 7F 00 00 01 in memory), a port a 16-bit value in host order.
// Failures come back as errno-style codes (0 = success); NetErrorText gives
// a readable text for a code.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

struct msghdr;

namespace plat {

using Ipv4 = std::uint32_t;  // network byte order

// a.b.c.d as a network-order value.
constexpr Ipv4 MakeIpv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  // Memory order must be a, b, c, d; the machine is little-endian.
  static_assert(std::endian::native == std::endian::little);
  return static_cast<Ipv4>(a) | static_cast<Ipv4>(b) << 8 | static_cast<Ipv4>(c) << 16 |
         static_cast<Ipv4>(d) << 24;
}
constexpr Ipv4 kIpv4Any = 0;
constexpr Ipv4 kIpv4Loopback = MakeIpv4(127, 0, 0, 1);
constexpr Ipv4 kIpv4Broadcast = 0xFFFFFFFFu;

// Dotted text of an address ("127.0.0.1").
std::string Ipv4ToText(Ipv4 ip);
// Parses dotted text; false when the text is not an IPv4 address.
bool ParseIpv4(std::string_view text, Ipv4& ip);
// Dotted text or a host name to its first IPv4 address; 0 when it does not
// resolve.
Ipv4 ResolveHost(std::string_view host);

// Text for an error code of this module.
std::string NetErrorText(int code);

// One destination of a datagram sent to many.
struct UdpTarget {
  Ipv4 ip = 0;
  std::uint16_t port = 0;
};

// Options of a UDP socket at opening.
struct UdpOpenOptions {
  Ipv4 bind_ip = kIpv4Any;
  std::uint16_t port = 0;     // 0 = any free port
  bool reuse_address = false;
  bool broadcast = false;
  int send_buffer = 0;        // 0 = leave the system's size
  int receive_buffer = 0;
};

// Outcome of one receive.
struct UdpReceive {
  enum class Status { kData, kWouldBlock, kTruncated, kError };
  Status status = Status::kWouldBlock;
  std::size_t size = 0;  // bytes in the buffer (kData), or the datagram's full size (kTruncated)
  Ipv4 ip = 0;           // source address
  std::uint16_t port = 0;
  int error = 0;         // kError
};

// The receive buffer size to ask a socket for so that it holds as many
// datagrams of datagram_bytes as payload_bytes hold counting payload only:
// the system charges each queued datagram its whole kernel buffer (more than
// twice a 1 KB payload) and doubles the size asked for. payload_bytes itself
// when datagram_bytes is 0 or less.
int UdpReceiveBufferFor(int payload_bytes, int datagram_bytes);

// Datagrams taken off a socket by one system call (UdpSocket::ReceiveMany):
// up to Slots() of them, each in a slot of Capacity() bytes. A datagram
// larger than a slot is consumed and reported as kTruncated.
class UdpReceiveBatch {
 public:
  UdpReceiveBatch(std::size_t slots, std::size_t capacity);
  ~UdpReceiveBatch();
  UdpReceiveBatch(const UdpReceiveBatch&) = delete;
  UdpReceiveBatch& operator=(const UdpReceiveBatch&) = delete;

  std::size_t Slots() const { return slots_; }
  std::size_t Capacity() const { return capacity_; }
  // Datagrams held since the last ReceiveMany, in arrival order.
  std::size_t Count() const { return count_; }
  const UdpReceive& Result(std::size_t i) const { return results_[i]; }
  const std::uint8_t* Data(std::size_t i) const { return data_.get() + i * capacity_; }

 private:
  friend class UdpSocket;
  struct Headers;
  const std::size_t slots_;
  const std::size_t capacity_;
  std::size_t count_ = 0;
  std::unique_ptr<std::uint8_t[]> data_;
  std::unique_ptr<UdpReceive[]> results_;
  std::unique_ptr<Headers> headers_;
};

// A non-blocking IPv4 datagram socket. Move-only; closes on destruction.
//
// A socket bound to the wildcard address answers each peer from the local
// address the peer's datagrams arrived on (kept per peer address and port),
// so a peer that reached this host at one of its several addresses hears
// back from that address, not from whichever the system would pick. Peers
// not heard from yet get the system's choice.
class UdpSocket {
 public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(UdpSocket&& o) noexcept;
  UdpSocket& operator=(UdpSocket&& o) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Creates, configures and binds the socket. Returns 0 or an error code;
  // on failure the socket stays closed.
  [[nodiscard]] int Open(const UdpOpenOptions& options);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  [[nodiscard]] int SetBroadcast(bool on);
  // Socket buffer sizes. Where the process may, the size is forced past the
  // system's default ceiling; otherwise the system caps it.
  [[nodiscard]] int SetSendBuffer(int bytes);
  [[nodiscard]] int SetReceiveBuffer(int bytes);
  // Local address and port of the bound socket (0 when closed).
  std::uint16_t LocalPort() const;
  Ipv4 LocalIp() const;

  // Sends one datagram. Returns 0 or an error code (EAGAIN when the
  // system's buffer is full).
  [[nodiscard]] int SendTo(Ipv4 ip, std::uint16_t port, const void* data, std::size_t size);
  // Same with a header and a body gathered into one datagram.
  [[nodiscard]] int SendTo2(Ipv4 ip, std::uint16_t port, const void* head, std::size_t head_size,
                            const void* body, std::size_t body_size);
  // Sends the same datagram to each of count targets, many per system call.
  // A target the system refuses (a full buffer, an unreachable address) is
  // skipped and the rest still go. Returns 0, or the first error code other
  // than EAGAIN; sent (when given) receives the number that went out.
  [[nodiscard]] int SendToMany(const UdpTarget* targets, std::size_t count, const void* data,
                               std::size_t size, std::size_t* sent = nullptr);
  // Receives one datagram without waiting. A datagram larger than the
  // buffer is consumed and reported as kTruncated, never delivered cut.
  UdpReceive Receive(void* buffer, std::size_t capacity);
  // Receives as many datagrams as are queued, up to the batch's slots,
  // with one system call and without waiting. Returns their number; 0 when
  // none was taken, with failure's status kWouldBlock or kError (an error
  // met after some datagrams is reported by the next call).
  std::size_t ReceiveMany(UdpReceiveBatch& batch, UdpReceive& failure);

  int Handle() const { return fd_; }

 private:
  struct PeerSources;
  // The local address datagrams to this peer go out from; 0 for the
  // system's choice.
  Ipv4 SourceFor(Ipv4 ip, std::uint16_t port) const;
  // Sends with msg, from the peer's source address when one is known.
  int SendMsg(msghdr& msg, Ipv4 ip, std::uint16_t port);
  // Remembers the local address a received datagram was for (its
  // IP_PKTINFO control message); sources_ is locked by the caller.
  void NoteSource(msghdr& m, Ipv4 ip, std::uint16_t port);

  int fd_ = -1;
  std::unique_ptr<PeerSources> sources_;  // wildcard sockets only
};

// A blocking TCP connection with time limits, for short request/answer
// exchanges (proxy control connections).
class TcpStream {
 public:
  TcpStream() = default;
  ~TcpStream() { Close(); }
  TcpStream(TcpStream&& o) noexcept;
  TcpStream& operator=(TcpStream&& o) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Connects within timeout_ms. Returns 0 or an error code (ETIMEDOUT).
  [[nodiscard]] int Connect(Ipv4 ip, std::uint16_t port, int timeout_ms);
  // Writes all bytes within timeout_ms.
  [[nodiscard]] int SendAll(const void* data, std::size_t size, int timeout_ms);
  // Reads exactly size bytes, however they are split on the way, within
  // timeout_ms. A connection closed early gives ECONNRESET.
  [[nodiscard]] int ReceiveExact(void* data, std::size_t size, int timeout_ms);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  Ipv4 PeerIp() const;

 private:
  int fd_ = -1;
};

// One thread waiting for a socket to become readable and calling a handler.
//
// The handler is called once per readable wake-up and again at once while
// it returns true (it consumed something and more may be queued), so a busy
// socket costs one system call per datagram. Stop wakes the thread through
// an event descriptor; called from another thread it returns after the
// thread has ended, so no handler runs after it; called from inside a
// handler it lets the thread end as soon as the handler returns.
class ReceiveThread {
 public:
  // Returns true when something was consumed and the thread should call
  // again without waiting.
  using ReadHandler = bool (*)(void* owner);
  using TimeoutHandler = void (*)(void* owner);

  ReceiveThread() = default;
  ~ReceiveThread() { Stop(); }
  ReceiveThread(const ReceiveThread&) = delete;
  ReceiveThread& operator=(const ReceiveThread&) = delete;

  // Starts waiting on the socket. timeout_ms < 0 waits without limit; on a
  // time-out on_timeout (when set) is called. Returns 0 or an error code.
  [[nodiscard]] int Start(const UdpSocket& socket, int timeout_ms, ReadHandler on_read,
                          TimeoutHandler on_timeout, void* owner);
  void Stop();
  bool Running() const { return state_ != nullptr; }
  // True when called on this object's thread (inside a handler).
  bool OnOwnThread() const;
  // Changes the wait limit of the running thread.
  void SetTimeout(int timeout_ms);

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace plat

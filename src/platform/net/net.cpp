/*
 * Wraps non-blocking IPv4 UDP and TCP sockets and runs a thread that calls handlers when a UDP
 * socket has something to read. A UDP socket bound to the wildcard address learns from each
 * received datagram which local address the peer used, and later sends to that peer carry the same
 * address as their source; a mutex guards this memory. TCP calls turn the non-blocking socket into
 * waits with a deadline. The receive thread shares a reference-counted state with its owner and is
 * woken through an eventfd. Addresses are kept in network byte order, ports in host order.
 */
#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "log.h"

namespace plat {
namespace {

sockaddr_in MakeAddr(Ipv4 ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ip;
  a.sin_port = htons(port);
  return a;
}

int SetIntOption(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll (never negative).
int MsLeft(Clock::time_point deadline) {
  // The cast rounds down, so less than one millisecond left counts as 0 and poll then only looks
  // without waiting.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits until fd is ready for events or the deadline passes.
int WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, MsLeft(deadline));
    // Error and hang-up events count as ready too. The caller's next socket call, or SO_ERROR
    // after a connect, brings out the actual error.
    if (r > 0) return 0;
    if (r == 0) return ETIMEDOUT;
    // A signal restarts the wait with the time that is left, not with the full time-out.
    if (errno != EINTR) return errno;
  }
}

}  // namespace

std::string Ipv4ToText(Ipv4 ip) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = ip;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool ParseIpv4(std::string_view text, Ipv4& ip) {
  if (text.size() >= INET_ADDRSTRLEN) return false;
  char buf[INET_ADDRSTRLEN] = {};
  std::memcpy(buf, text.data(), text.size());
  in_addr a{};
  if (inet_pton(AF_INET, buf, &a) != 1) return false;
  ip = a.s_addr;
  return true;
}

Ipv4 ResolveHost(std::string_view host) {
  Ipv4 ip = 0;
  if (ParseIpv4(host, ip)) return ip;
  if (host.empty() || host.find('\0') != std::string_view::npos) return 0;
  const std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return 0;
  for (addrinfo* p = list; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in a;
      std::memcpy(&a, p->ai_addr, sizeof a);
      ip = a.sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(list);
  return ip;
}

std::string NetErrorText(int code) {
  char buf[256] = {};
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return text ? text : "unknown error";
}

// ---- UdpSocket -------------------------------------------------------------

// Which local address each peer reached this socket at.
struct UdpSocket::PeerSources {
  // Peers remembered at most; past it the memory starts over (a peer heard
  // again is learnt again), so a flood of forged sources costs nothing.
  static constexpr std::size_t kMaxPeers = 65536;
  // The address fills bits 16 to 47 and the port bits 0 to 15, so no key can equal kNoPeer, which
  // has all 64 bits set.
  static std::uint64_t Key(Ipv4 ip, std::uint16_t port) { return std::uint64_t{ip} << 16 | port; }
  mutable std::mutex mu;
  std::unordered_map<std::uint64_t, Ipv4> local;
  // The peer noted last and its local address, as in the map: a run of
  // datagrams from one peer looks the map up once. kNoPeer after a peer is
  // forgotten.
  static constexpr std::uint64_t kNoPeer = ~std::uint64_t{0};
  std::uint64_t last_key = kNoPeer;
  Ipv4 last_local = 0;
  // Needs mu held. The cached peer must go as well: otherwise the next datagram from it would
  // match the cache and NoteSource would not put it back into the map.
  void Forget(std::uint64_t key) {
    local.erase(key);
    last_key = kNoPeer;
  }
};

namespace {

// Room for one IP_PKTINFO control message.
union PktInfoControl {
  char buf[CMSG_SPACE(sizeof(in_pktinfo))];
  // Never read; it gives the character buffer the alignment that a cmsghdr needs.
  cmsghdr align;
};

// Puts an IP_PKTINFO naming the source address into msg.
void SetSource(msghdr& msg, PktInfoControl& control, Ipv4 source) {
  // msg keeps a pointer into control, so control must live until the send call has returned. The
  // interface index stays 0, which leaves the choice of interface to routing.
  std::memset(&control, 0, sizeof control);
  msg.msg_control = control.buf;
  msg.msg_controllen = sizeof control.buf;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = source;
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
}

}  // namespace

UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() { Close(); }

// The descriptor and the learnt peer addresses move together, because the addresses belong to that
// socket. The source is left closed, with -1 as its descriptor.
UdpSocket::UdpSocket(UdpSocket&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), sources_(std::move(o.sources_)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
    sources_ = std::move(o.sources_);
  }
  return *this;
}

// Until fd_ is set, a failure closes the local descriptor; after that, Close does it. Either way a
// failed Open leaves the socket closed, and a socket that was open before is gone too.
// SO_REUSEADDR has to be set before bind to have an effect on it.
int UdpSocket::Open(const UdpOpenOptions& options) {
  Close();
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int err = 0;
  if (options.reuse_address) err = SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  if (!err && options.broadcast) err = SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1);
  // Datagrams to a wildcard socket carry the address they arrived at.
  if (!err && options.bind_ip == kIpv4Any) err = SetIntOption(fd, IPPROTO_IP, IP_PKTINFO, 1);
  if (!err) {
    const sockaddr_in a = MakeAddr(options.bind_ip, options.port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) err = errno;
  }
  if (err) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  // Only a wildcard socket needs the memory. With a specific address bound, that address is the
  // source already, and a null sources_ switches all the bookkeeping off.
  if (options.bind_ip == kIpv4Any) sources_ = std::make_unique<PeerSources>();
  if (options.send_buffer > 0) err = SetSendBuffer(options.send_buffer);
  if (!err && options.receive_buffer > 0) err = SetReceiveBuffer(options.receive_buffer);
  if (err) Close();
  return err;
}

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  sources_.reset();
}

int UdpSocket::SetBroadcast(bool on) {
  if (fd_ < 0) return EBADF;
  return SetIntOption(fd_, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

int UdpSocket::SetSendBuffer(int bytes) {
  if (fd_ < 0) return EBADF;
  // The FORCE option passes the system-wide limit but needs the CAP_NET_ADMIN privilege. The plain
  // option serves as fallback; Linux silently cuts its value to the limit, so success does not
  // prove that the full size was granted. SetReceiveBuffer works the same way.
  if (SetIntOption(fd_, SOL_SOCKET, SO_SNDBUFFORCE, bytes) == 0) return 0;
  return SetIntOption(fd_, SOL_SOCKET, SO_SNDBUF, bytes);
}

int UdpSocket::SetReceiveBuffer(int bytes) {
  if (fd_ < 0) return EBADF;
  if (SetIntOption(fd_, SOL_SOCKET, SO_RCVBUFFORCE, bytes) == 0) return 0;
  return SetIntOption(fd_, SOL_SOCKET, SO_RCVBUF, bytes);
}

// Tells the port the system picked when the socket was opened with port 0. Returns 0 when closed
// or on failure.
std::uint16_t UdpSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

Ipv4 UdpSocket::LocalIp() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return a.sin_addr.s_addr;
}

// Returns 0 for a peer not heard from, which leaves the source address to the system. Takes the
// lock itself, so it must not be called with mu held.
Ipv4 UdpSocket::SourceFor(Ipv4 ip, std::uint16_t port) const {
  if (!sources_) return 0;
  std::lock_guard lock(sources_->mu);
  const auto it = sources_->local.find(PeerSources::Key(ip, port));
  return it == sources_->local.end() ? 0 : it->second;
}

// Expects the name and data parts of m to be filled in and adds the source address. The socket
// does not block, so a full send buffer comes back as EAGAIN and the datagram is not queued.
int UdpSocket::SendMsg(msghdr& m, Ipv4 ip, std::uint16_t port) {
  PktInfoControl control;
  const Ipv4 source = SourceFor(ip, port);
  if (source) SetSource(m, control, source);
  for (;;) {
    if (sendmsg(fd_, &m, MSG_NOSIGNAL) >= 0) return 0;
    if (errno == EINTR) continue;
    // The msg_control test limits this to one retry: the second round goes without a source
    // address, and the same error is then returned to the caller.
    if (source && (errno == EINVAL || errno == EADDRNOTAVAIL) && m.msg_control) {
      // The address is gone from this host: the system chooses again.
      m.msg_control = nullptr;
      m.msg_controllen = 0;
      std::lock_guard lock(sources_->mu);
      sources_->Forget(PeerSources::Key(ip, port));
      continue;
    }
    return errno;
  }
}

int UdpSocket::SendTo(Ipv4 ip, std::uint16_t port, const void* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  sockaddr_in a = MakeAddr(ip, port);
  iovec part{const_cast<void*>(data), size};
  msghdr m{};
  m.msg_name = &a;
  m.msg_namelen = sizeof a;
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  return SendMsg(m, ip, port);
}

// Sends one payload to many peers in batches of up to 64; 150 targets go as 64, 64 and 22. A
// failing target does not stop the others. The result is the first error other than EAGAIN, so 0
// can come with fewer datagrams sent than asked; `sent` gives the real number.
int UdpSocket::SendToMany(const UdpTarget* targets, std::size_t count, const void* data,
                          std::size_t size, std::size_t* sent) {
  if (sent) *sent = 0;
  if (fd_ < 0) return EBADF;
  constexpr std::size_t kBatch = 64;
  sockaddr_in addrs[kBatch];
  mmsghdr msgs[kBatch];
  PktInfoControl controls[kBatch];
  iovec iov{const_cast<void*>(data), size};
  int first_error = 0;
  std::size_t done = 0;
  std::size_t i = 0;
  while (i < count) {
    const std::size_t n = std::min(kBatch, count - i);
    {
      // The lock covers only the lookups. It must be free again before the send loop, which takes
      // the same non-recursive mutex to forget a peer.
      std::unique_lock<std::mutex> lock;
      if (sources_) lock = std::unique_lock(sources_->mu);
      for (std::size_t k = 0; k < n; ++k) {
        addrs[k] = MakeAddr(targets[i + k].ip, targets[i + k].port);
        msgs[k] = {};
        msgs[k].msg_hdr.msg_name = &addrs[k];
        msgs[k].msg_hdr.msg_namelen = sizeof addrs[k];
        msgs[k].msg_hdr.msg_iov = &iov;
        msgs[k].msg_hdr.msg_iovlen = 1;
        if (!sources_) continue;
        const auto it = sources_->local.find(PeerSources::Key(targets[i + k].ip, targets[i + k].port));
        if (it != sources_->local.end()) SetSource(msgs[k].msg_hdr, controls[k], it->second);
      }
    }
    std::size_t at = 0;
    while (at < n) {
      // sendmmsg reports an error only when its first message fails; otherwise it returns how many
      // went out. If message 4 of 10 (from 0) fails, the first call returns 4, the next starts at
      // 4 and gives the error, and the loop goes on at 5.
      const int r = sendmmsg(fd_, msgs + at, static_cast<unsigned>(n - at), MSG_NOSIGNAL);
      if (r > 0) {
        at += static_cast<std::size_t>(r);
        done += static_cast<std::size_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      // The message at 'at' failed: one from a source address gone from
      // this host goes again from the system's choice; any other failure
      // skips it and keeps the rest going.
      if (r < 0 && (errno == EINVAL || errno == EADDRNOTAVAIL) && msgs[at].msg_hdr.msg_control) {
        msgs[at].msg_hdr.msg_control = nullptr;
        msgs[at].msg_hdr.msg_controllen = 0;
        std::lock_guard lock(sources_->mu);
        sources_->Forget(PeerSources::Key(targets[i + at].ip, targets[i + at].port));
        continue;
      }
      if (r < 0 && errno != EAGAIN && first_error == 0) first_error = errno;
      ++at;
    }
    i += n;
  }
  if (sent) *sent = done;
  return first_error;
}

// Sends head and body as one datagram without joining them in a buffer first. With body_size 0 the
// second part is left out, so body is not looked at.
int UdpSocket::SendTo2(Ipv4 ip, std::uint16_t port, const void* head, std::size_t head_size,
                       const void* body, std::size_t body_size) {
  if (fd_ < 0) return EBADF;
  sockaddr_in a = MakeAddr(ip, port);
  iovec parts[2] = {{const_cast<void*>(head), head_size}, {const_cast<void*>(body), body_size}};
  msghdr m{};
  m.msg_name = &a;
  m.msg_namelen = sizeof a;
  m.msg_iov = parts;
  m.msg_iovlen = body_size ? 2 : 1;
  return SendMsg(m, ip, port);
}

// Takes at most one datagram and does not wait. An empty datagram is kData with size 0, not an end
// of stream. For kTruncated, size is the datagram's real length and can exceed what the buffer
// holds.
UdpReceive UdpSocket::Receive(void* buffer, std::size_t capacity) {
  UdpReceive r;
  if (fd_ < 0) {
    r.status = UdpReceive::Status::kError;
    r.error = EBADF;
    return r;
  }
  sockaddr_in from{};
  PktInfoControl control;
  iovec part{buffer, capacity};
  for (;;) {
    // recvmsg writes lengths and flags back into the header, so it is built afresh for each try.
    msghdr m{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    if (sources_) {
      m.msg_control = control.buf;
      m.msg_controllen = sizeof control.buf;
    }
    // MSG_TRUNC makes the call return the datagram's real length, so a cut
    // datagram is recognised.
    const ssize_t n = recvmsg(fd_, &m, MSG_TRUNC | MSG_DONTWAIT);
    if (n >= 0) {
      r.size = static_cast<std::size_t>(n);
      r.status = r.size > capacity ? UdpReceive::Status::kTruncated : UdpReceive::Status::kData;
      r.ip = from.sin_addr.s_addr;
      r.port = ntohs(from.sin_port);
      if (sources_) {
        std::lock_guard lock(sources_->mu);
        NoteSource(m, r.ip, r.port);
      }
      return r;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      r.status = UdpReceive::Status::kWouldBlock;
    } else {
      r.status = UdpReceive::Status::kError;
      r.error = errno;
    }
    return r;
  }
}

// Reads the local address from the control messages of a received datagram and remembers it for
// the peer. The caller must hold sources_->mu and have checked that sources_ is not null.
void UdpSocket::NoteSource(msghdr& m, Ipv4 ip, std::uint16_t port) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    // The local address the datagram is for (the interface's own address
    // when it came as a broadcast).
    const Ipv4 local = info.ipi_spec_dst.s_addr;
    const std::uint64_t key = PeerSources::Key(ip, port);
    // The usual case in a run from one peer. A changed local address fails the test and updates
    // the map entry below.
    if (key == sources_->last_key && local == sources_->last_local) continue;
    auto it = sources_->local.find(key);
    if (it != sources_->local.end()) {
      it->second = local;
    } else {
      if (sources_->local.size() >= PeerSources::kMaxPeers) sources_->local.clear();
      sources_->local.emplace(key, local);
    }
    sources_->last_key = key;
    sources_->last_local = local;
  }
}

// Turns a wanted amount of queued payload into the value to ask for as receive buffer, since small
// datagrams cost far more than their data. For 10000 bytes in datagrams of 100: count is 100, 100
// + 412 = 512 is a power of two already, plus 320 makes 832 each, 83200 in all, and 41600 is asked
// for. The result is never below payload_bytes: large datagrams can halve to less than that.
int UdpReceiveBufferFor(int payload_bytes, int datagram_bytes) {
  if (datagram_bytes <= 0 || payload_bytes <= 0) return payload_bytes;
  const std::size_t count = std::max(1, payload_bytes / datagram_bytes);
  // The charge of one queued datagram: its data area (datagram, IP and UDP
  // headers, headroom and the shared info block, from a power-of-two slab)
  // and the buffer head.
  constexpr std::size_t kAround = 28 + 64 + 320;
  constexpr std::size_t kHead = 320;
  const std::size_t charge = std::bit_ceil(static_cast<std::size_t>(datagram_bytes) + kAround) + kHead;
  const std::size_t ask = (count * charge + 1) / 2;  // the system doubles it
  constexpr std::size_t kMost = 64u << 20;
  return static_cast<int>(std::clamp<std::size_t>(ask, static_cast<std::size_t>(payload_bytes), kMost));
}

struct UdpReceiveBatch::Headers {
  // The arrays start uninitialised; ReceiveMany sets up the message headers before each call, and
  // the kernel fills in the addresses and control data.
  explicit Headers(std::size_t n)
      : msgs(new mmsghdr[n]), iov(new iovec[n]), from(new sockaddr_in[n]), control(new PktInfoControl[n]) {}
  std::unique_ptr<mmsghdr[]> msgs;
  std::unique_ptr<iovec[]> iov;
  std::unique_ptr<sockaddr_in[]> from;
  std::unique_ptr<PktInfoControl[]> control;
};

// Zero slots become one, so a batch can take at least one datagram. The later initialisers read
// slots_ and capacity_, so the class must declare these two first. The extra byte keeps the data
// block from being empty when capacity is 0.
UdpReceiveBatch::UdpReceiveBatch(std::size_t slots, std::size_t capacity)
    : slots_(slots ? slots : 1),
      capacity_(capacity),
      data_(new std::uint8_t[slots_ * capacity_ + 1]),
      results_(new UdpReceive[slots_]),
      headers_(std::make_unique<Headers>(slots_)) {}

UdpReceiveBatch::~UdpReceiveBatch() = default;

// Takes up to one datagram per slot in a single system call, without waiting. Slot i starts at i *
// capacity: with 1500 bytes each, slot 3 is at 4500. The count is zeroed first, so a failed call
// leaves no old results visible; the next call overwrites the data. `failure` has a meaning only
// when 0 is returned.
std::size_t UdpSocket::ReceiveMany(UdpReceiveBatch& batch, UdpReceive& failure) {
  batch.count_ = 0;
  failure = UdpReceive{};
  if (fd_ < 0) {
    failure.status = UdpReceive::Status::kError;
    failure.error = EBADF;
    return 0;
  }
  UdpReceiveBatch::Headers& h = *batch.headers_;
  const std::size_t n = batch.slots_;
  for (std::size_t i = 0; i < n; ++i) {
    h.iov[i] = {batch.data_.get() + i * batch.capacity_, batch.capacity_};
    h.msgs[i] = {};
    msghdr& m = h.msgs[i].msg_hdr;
    m.msg_name = &h.from[i];
    m.msg_namelen = sizeof h.from[i];
    m.msg_iov = &h.iov[i];
    m.msg_iovlen = 1;
    if (sources_) {
      m.msg_control = h.control[i].buf;
      m.msg_controllen = sizeof h.control[i].buf;
    }
  }
  int got;
  for (;;) {
    // MSG_TRUNC: each message's length is the datagram's real length.
    got = recvmmsg(fd_, h.msgs.get(), static_cast<unsigned>(n), MSG_TRUNC | MSG_DONTWAIT, nullptr);
    if (got >= 0 || errno != EINTR) break;
  }
  if (got <= 0) {
    if (got == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      failure.status = UdpReceive::Status::kWouldBlock;
    } else {
      failure.status = UdpReceive::Status::kError;
      failure.error = errno;
    }
    return 0;
  }
  // One lock serves the whole batch, taken after the system call so that senders are not held up
  // by it.
  std::unique_lock<std::mutex> lock;
  if (sources_) lock = std::unique_lock(sources_->mu);
  for (int i = 0; i < got; ++i) {
    msghdr& m = h.msgs[i].msg_hdr;
    UdpReceive& r = batch.results_[i];
    r = UdpReceive{};
    r.size = h.msgs[i].msg_len;
    const bool cut = r.size > batch.capacity_ || (m.msg_flags & MSG_TRUNC) != 0;
    r.status = cut ? UdpReceive::Status::kTruncated : UdpReceive::Status::kData;
    r.ip = h.from[i].sin_addr.s_addr;
    r.port = ntohs(h.from[i].sin_port);
    if (sources_) NoteSource(m, r.ip, r.port);
  }
  batch.count_ = static_cast<std::size_t>(got);
  return batch.count_;
}

// ---- TcpStream -------------------------------------------------------------

TcpStream::TcpStream(TcpStream&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

// Closes any earlier connection first, and fd_ is set only once the new one stands. A connect cut
// short by a signal goes on in the background, so EINTR is waited for just like EINPROGRESS.
int TcpStream::Connect(Ipv4 ip, std::uint16_t port, int timeout_ms) {
  Close();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const sockaddr_in a = MakeAddr(ip, port);
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    err = errno;
    if (err == EINPROGRESS || err == EINTR) {
      err = WaitFor(fd, POLLOUT, deadline);
      if (!err) {
        socklen_t len = sizeof err;
        // Being writable only says that the attempt has ended. SO_ERROR tells how and is written
        // straight into err: 0 when connected, else for example ECONNREFUSED.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  if (err) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

// The deadline covers the whole transfer, not each piece, but is looked at only when the socket
// would block. After an error part of the data may have gone out, and the caller is not told how
// much.
int TcpStream::SendAll(const void* data, std::size_t size, int timeout_ms) {
  if (fd_ < 0) return EBADF;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (int err = WaitFor(fd_, POLLOUT, deadline)) return err;
      continue;
    }
    return n < 0 ? errno : ECONNRESET;
  }
  return 0;
}

// Loops because recv may return any part of a stream: 10 bytes can come as 4 and then 6. As in
// SendAll, one deadline covers all the waits. On failure the buffer may hold the first part of the
// data.
int TcpStream::ReceiveExact(void* data, std::size_t size, int timeout_ms) {
  if (fd_ < 0) return EBADF;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = recv(fd_, p, size, 0);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return ECONNRESET;  // closed before the answer was complete
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (int err = WaitFor(fd_, POLLIN, deadline)) return err;
      continue;
    }
    return errno;
  }
  return 0;
}

void TcpStream::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Ipv4 TcpStream::PeerIp() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return a.sin_addr.s_addr;
}

// ---- ReceiveThread ---------------------------------------------------------

struct ReceiveThread::State {
  // Borrowed from the UdpSocket and not closed by the destructor below, unlike wake_fd. The socket
  // therefore has to stay open for as long as the thread may use it.
  int socket_fd = -1;
  int wake_fd = -1;
  std::atomic<bool> stop{false};
  // A negative value makes poll wait without limit.
  std::atomic<int> timeout_ms{-1};
  ReadHandler on_read = nullptr;
  TimeoutHandler on_timeout = nullptr;
  void* owner = nullptr;
  // Held by Start until the thread object is in place, so that a handler
  // calling Stop at once sees a complete ReceiveThread.
  std::mutex starting;

  ~State() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
};

// Stops a running thread first, so calling it again replaces the handlers. state_ is set only once
// the thread exists, so after a failure Stop has nothing to do. on_timeout may be null; on_read
// may not.
int ReceiveThread::Start(const UdpSocket& socket, int timeout_ms, ReadHandler on_read,
                         TimeoutHandler on_timeout, void* owner) {
  Stop();
  if (!socket.IsOpen() || !on_read) return EBADF;
  auto state = std::make_shared<State>();
  state->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wake_fd < 0) return errno;
  state->socket_fd = socket.Handle();
  state->timeout_ms = timeout_ms;
  state->on_read = on_read;
  state->on_timeout = on_timeout;
  state->owner = owner;
  // Declared after state, so it unlocks before state is released, also when the thread cannot be
  // created.
  std::unique_lock starting(state->starting);
  try {
    thread_ = std::thread(&ReceiveThread::Run, state);
  } catch (const std::system_error& e) {
    return e.code().value() ? e.code().value() : EAGAIN;
  }
  state_ = std::move(state);
  return 0;
}

void ReceiveThread::Stop() {
  if (!state_) return;
  // The flag must be set before the wake-up is written; the other way round, the thread could
  // wake, find no stop and go back to waiting. After the join below no handler runs any more.
  state_->stop.store(true);
  const std::uint64_t one = 1;
  // The counter cannot overflow from a single write; a failure here only
  // means the thread is already gone.
  [[maybe_unused]] ssize_t n = ::write(state_->wake_fd, &one, sizeof one);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      // Inside a handler: the thread sees the flag when the handler returns
      // and ends on its own; it keeps its state alive through its own
      // reference and touches neither the socket nor the owner again.
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  state_.reset();
}

// False once Stop has been called from inside a handler, even on that same thread, because the
// detached thread_ no longer has an id.
bool ReceiveThread::OnOwnThread() const {
  return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
}

void ReceiveThread::SetTimeout(int timeout_ms) {
  if (state_) {
    // Stored before the wake-up, so the poll that follows it uses the new value. Without the
    // wake-up, a wait already begun would run on with the old one.
    state_->timeout_ms.store(timeout_ms);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state_->wake_fd, &one, sizeof one);
  }
}

// Takes the shared_ptr by value: this reference keeps the flag and the eventfd alive after a Stop
// from inside a handler has dropped the owner's.
void ReceiveThread::Run(std::shared_ptr<State> state) {
  { std::lock_guard wait_for_start(state->starting); }
  pollfd fds[2] = {{state->socket_fd, POLLIN, 0}, {state->wake_fd, POLLIN, 0}};
  while (!state->stop.load(std::memory_order_acquire)) {
    const int r = poll(fds, 2, state->timeout_ms.load(std::memory_order_relaxed));
    // Checked again before anything else, so a stop that arrived during the wait leads to no
    // handler call, not even when the wait timed out.
    if (state->stop.load(std::memory_order_acquire)) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      LogLine("ReceiveThread poll failed: " + NetErrorText(errno));
      break;
    }
    try {
      if (r == 0) {
        if (state->on_timeout) state->on_timeout(state->owner);
        continue;
      }
      if (fds[1].revents) {
        // A wake-up without stop: the time-out changed.
        std::uint64_t count;
        // Reading sets the eventfd counter back to 0. Otherwise poll would report it ready each
        // time and the loop would spin.
        [[maybe_unused]] ssize_t n = ::read(state->wake_fd, &count, sizeof count);
      }
      // The descriptor is not open; poll would return at once each time, so the thread ends.
      if (fds[0].revents & POLLNVAL) break;
      // A pending socket error also goes to the read handler, since the receive call there fetches
      // and clears it.
      if (fds[0].revents & (POLLIN | POLLERR)) {
        // Read on while the handler finds something queued; the flag is
        // checked before every call so a stop from inside a handler ends the
        // loop without touching the owner again.
        while (!state->stop.load(std::memory_order_acquire) && state->on_read(state->owner)) {
        }
      }
    } catch (const std::exception& e) {
      // An exception leaving the thread function would end the program. It is logged instead, and
      // the loop goes on with the next poll.
      LogLine(std::string("ReceiveThread handler failed: ") + e.what());
    } catch (...) {
      LogLine("ReceiveThread handler failed");
    }
  }
}

}  // namespace plat

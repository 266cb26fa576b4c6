// Helpers of the audio/video transport tests: datagrams built byte by byte
// from the wire tables (independent of the library's own encoder), a
// loopback peer that collects what reaches it on a thread of its own, and
// the seeded lossy proxy of tests/peers.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "udpTestUtil.h"

namespace avtest {

using Bytes = std::string;

// Writes v low byte first, so 0x01020304 becomes the bytes 04 03 02 01. Nothing grows here: b must
// already hold at + 4 bytes.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  // The cast to unsigned char comes first because a plain char of 0x80 or more may be negative and
  // would then set all the higher bits of v.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
inline std::uint16_t Get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// The field values of one data datagram. Data lays them out and Parse reads them back; the
// reserved byte and the spare one have no field, so a round trip does not show them.
struct Pkt {
  std::uint8_t kind = 20;
  std::uint32_t channel = 0;
  std::uint32_t seq = 0;
  std::uint8_t resent = 0;
  std::uint32_t user = 0;
  std::uint32_t tick = 0;
  std::uint8_t frame = 2;
  std::uint8_t replay = 0;
  Bytes data;
};

// Kind, Channel, reserved, Seq, Resent, UserID, Tick, FrameKind, Replay,
// Size, data, spare.
inline Bytes Data(const Pkt& p) {
  // 23 header bytes, the payload and one spare byte, so 10 bytes of data give a 34-byte datagram.
  // The zero fill also supplies the reserved byte at offset 5, which no line below writes.
  Bytes b(23 + p.data.size() + 1, '\0');
  b[0] = static_cast<char>(p.kind);
  Put32(b, 1, p.channel);
  Put32(b, 6, p.seq);
  b[10] = static_cast<char>(p.resent);
  Put32(b, 11, p.user);
  Put32(b, 15, p.tick);
  b[19] = static_cast<char>(p.frame);
  b[20] = static_cast<char>(p.replay);
  // Size is 16 bits, low byte first: 300 is 0x012C and goes out as 2C 01. The payload must stay
  // below 65536 bytes for the field to hold its length.
  b[21] = static_cast<char>(p.data.size() & 0xFF);
  b[22] = static_cast<char>(p.data.size() >> 8);
  std::memcpy(b.data() + 23, p.data.data(), p.data.size());
  return b;
}
// Reads fixed offsets with no length check, so b needs at least the 23 header bytes. If Size
// claims more than the datagram holds, substr stops at the end and data comes out shorter.
inline Pkt Parse(const Bytes& b) {
  Pkt p;
  p.kind = static_cast<std::uint8_t>(b[0]);
  p.channel = Get32(b, 1);
  p.seq = Get32(b, 6);
  p.resent = static_cast<std::uint8_t>(b[10]);
  p.user = Get32(b, 11);
  p.tick = Get32(b, 15);
  p.frame = static_cast<std::uint8_t>(b[19]);
  p.replay = static_cast<std::uint8_t>(b[20]);
  p.data = b.substr(23, Get16(b, 21));
  return p;
}
// Eight bytes: the kind at 0, three zero bytes, then the user at 4.
inline Bytes Control(std::uint8_t kind, std::uint32_t user) {
  Bytes b(8, '\0');
  b[0] = static_cast<char>(kind);
  Put32(b, 4, user);
  return b;
}
// Sixteen bytes: kind 21 at 0, the sequence number at 4, the user at 8; the last four stay zero.
inline Bytes Nack(std::uint32_t seq, std::uint32_t user) {
  Bytes b(16, '\0');
  b[0] = 21;
  Put32(b, 4, seq);
  Put32(b, 8, user);
  return b;
}

// A loopback socket whose datagrams a thread collects into an inbox.
class Peer {
 public:
  explicit Peer(plat::Ipv4 ip = plat::kIpv4Loopback, std::uint16_t port = 0, bool reuse = false) {
    ok_ = s_.Open({.bind_ip = ip, .port = port, .reuse_address = reuse, .receive_buffer = 4 << 20}) == 0;
    // Without a socket there is no event handle and no thread; the destructor copes with that
    // state, and tests are expected to look at Ok().
    if (!ok_) return;
    // Must exist before the thread starts, since Run polls it from its first pass.
    wake_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  ~Peer() {
    if (thread_.joinable()) {
      // An eventfd takes an 8-byte count; any nonzero value makes it readable and ends the poll in
      // Run. The join has to come before the close and before the members go, because the thread
      // uses the socket, the handle and the inbox.
      std::uint64_t one = 1;
      (void)!write(wake_, &one, sizeof one);
      thread_.join();
    }
    if (wake_ >= 0) close(wake_);
  }
  bool Ok() const { return ok_; }
  std::uint16_t Port() const { return s_.LocalPort(); }
  void Send(std::uint16_t port, const Bytes& b, plat::Ipv4 ip = plat::kIpv4Loopback) {
    (void)s_.SendTo(ip, port, b.data(), b.size());
  }
  udptest::Inbox& In() { return in_; }
  // Next datagram within timeout_ms.
  bool Next(udptest::Datagram& d, int timeout_ms = 2000) { return in_.Pop(d, timeout_ms); }
  // Everything that arrives within ms.
  std::vector<udptest::Datagram> Drain(int ms) {
    std::vector<udptest::Datagram> out;
    udptest::Datagram d;
    // One fixed deadline: each Pop below gets only the time that is left, so steady traffic cannot
    // stretch the wait beyond ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !in_.Pop(d, static_cast<int>(left))) break;
      out.push_back(std::move(d));
    }
    return out;
  }

 private:
  void Run() {
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut.
    std::vector<char> buf(70000);
    pollfd fds[2] = {{s_.Handle(), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      // An interrupted poll is simply repeated.
      if (poll(fds, 2, -1) < 0) continue;
      // The stop signal is looked at before the socket, so waiting datagrams cannot delay the
      // destructor; they stay uncollected.
      if (fds[1].revents) return;
      // Takes all that is queued before polling again. Any status other than kData ends the loop
      // and leads back to the poll, where a stop is noticed.
      for (;;) {
        auto r = s_.Receive(buf.data(), buf.size());
        if (r.status != plat::UdpReceive::Status::kData) break;
        in_.Push(r.ip, r.port, buf.data(), static_cast<int>(r.size));
      }
    }
  }
  plat::UdpSocket s_;
  bool ok_ = false;
  int wake_ = -1;
  std::thread thread_;
  udptest::Inbox in_;
};

// The seeded lossy proxy of tests/peers in front of target_port.
class LossyProxy {
 public:
  // strict: answers pass only from the target's own address, as through a
  // NAT.
  bool Start(std::uint16_t target_port, const std::string& seed, const std::string& drop,
             const std::string& target_host = "127.0.0.1", bool strict = false) {
    const std::string script = std::string(DUNSO_SOURCE_DIR) + "/tests/peers/lossy_proxy.py";
    if (access(script.c_str(), R_OK) != 0) return false;
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    if (!child_.Start({python, script, "--target", target_host + ":" + std::to_string(target_port),
                       "--seed", seed, "--drop", drop, "--dup", "0.02", "--reorder", "0.02",
                       "--delay-ms", "3", "--strict", strict ? "1" : "0"}))
      return false;
    // The proxy announces its own port in its first line: "PORT 40123" gives 40123 after the
    // five-character prefix is cut. Waiting for it means the port is known once Start returns
    // true.
    const std::string line = child_.ReadLine();
    if (line.rfind("PORT ", 0) != 0) return false;
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
    return true;
  }
  std::uint16_t Port() const { return port_; }

 private:
  udptest::Child child_;
  // Stays 0 until Start has succeeded.
  std::uint16_t port_ = 0;
};

// Tells only whether the script can be read; Python itself is first needed in Start.
inline bool HaveProxy() {
  return access((std::string(DUNSO_SOURCE_DIR) + "/tests/peers/lossy_proxy.py").c_str(), R_OK) == 0;
}

}  // namespace avtest

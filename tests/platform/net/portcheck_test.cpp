// Port checks: a port some socket holds reads as taken whatever options the
// holder used, a free one reads as free and is left free.
#include "portcheck.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net.h"

namespace {

// A TCP or UDP socket bound to a port (0: any), optionally with address
// reuse, optionally listening.
class Holder {
 public:
  Holder(int type, plat::Ipv4 ip, std::uint16_t port, bool reuse, bool listen_too) {
    fd_ = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    int on = 1;
    if (reuse) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ip;
    a.sin_port = htons(port);
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          (!listen_too || listen(fd_, 1) == 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Holder() { close(fd_); }
  bool Ok() const { return ok_; }
  std::uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
};

// A port that was free a moment ago.
std::uint16_t FreePort(int type) {
  Holder h(type, plat::kIpv4Any, 0, false, false);
  return h.Port();
}

}  // namespace

TEST(PortCheck, HeldPortsReadAsTakenWhateverTheHoldersOptions) {
  struct Case {
    const char* what;
    int type;
    plat::Ipv4 ip;
    bool reuse;
  } cases[] = {
      {"UDP on every address", SOCK_DGRAM, plat::kIpv4Any, false},
      {"UDP with address reuse", SOCK_DGRAM, plat::kIpv4Any, true},
      {"UDP on 127.0.0.1 only", SOCK_DGRAM, plat::kIpv4Loopback, false},
      {"UDP on 127.0.0.1 with address reuse", SOCK_DGRAM, plat::kIpv4Loopback, true},
      {"TCP listener", SOCK_STREAM, plat::kIpv4Any, false},
      {"TCP listener with address reuse", SOCK_STREAM, plat::kIpv4Any, true},
  };
  for (const Case& c : cases) {
    Holder h(c.type, c.ip, 0, c.reuse, c.type == SOCK_STREAM);
    ASSERT_TRUE(h.Ok()) << c.what;
    if (c.type == SOCK_DGRAM) {
      EXPECT_TRUE(plat::UdpPortInUse(h.Port())) << c.what;
    } else {
      EXPECT_TRUE(plat::TcpPortInUse(h.Port())) << c.what;
    }
  }
}

TEST(PortCheck, AFreePortReadsFreeAndStaysFree) {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const std::uint16_t port = FreePort(type);
    ASSERT_NE(port, 0);
    const bool taken = type == SOCK_DGRAM ? plat::UdpPortInUse(port) : plat::TcpPortInUse(port);
    EXPECT_FALSE(taken) << type;
    // The probe is gone: the port binds without reuse, as if never probed.
    Holder after(type, plat::kIpv4Any, port, false, type == SOCK_STREAM);
    EXPECT_TRUE(after.Ok()) << type;
  }
  EXPECT_FALSE(plat::UdpPortInUse(0));
  EXPECT_FALSE(plat::TcpPortInUse(0));
}

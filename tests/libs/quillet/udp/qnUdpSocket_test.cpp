// The raw UDP socket on its own (handlers, failures) and through SOCKS5
// proxies: the scripted proxy of tests/peers (user/password and the error
// paths) and a real dante server.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "qnUdpServer.h"
#include "text.h"
#include "udpTestUtil.h"

using udptest::Datagram;

namespace {

// A socket whose read handler collects datagrams.
struct Collector {
  TqnUDPSocket sock{524288};
  udptest::Inbox inbox;
  Collector() { sock.SetOnRead(&OnRead, this); }
  static bool OnRead(void* p, TqnUDPSocket& s) {
    char buf[8192];
    const int n = s.RecvBuf(buf, sizeof buf);
    if (n == TqnUDPSocket::kRecvNothing) return false;
    if (n > 0) static_cast<Collector*>(p)->inbox.Push(s.GetRemoteIP(), s.GetRemotePort(), buf, n);
    return true;
  }
};

plat::Ipv4 Ip(const char* text) {
  plat::Ipv4 ip = 0;
  EXPECT_TRUE(plat::ParseIpv4(text, ip)) << text;
  return ip;
}

bool StartsWith(const std::string& s, const char* utf8_prefix) {
  return s.rfind(plat::Utf8ToAnsi(utf8_prefix), 0) == 0;
}

// True when nobody holds the port any more (bind without reuse succeeds).
bool PortIsFree(Word port) {
  plat::UdpSocket probe;
  return probe.Open({.port = port}) == 0;
}

// Sends through the proxied socket to a plain peer and back, checking the
// addresses each side sees.
void ExchangeThroughRelay(Collector& c, plat::Ipv4 relay_host) {
  udptest::Peer peer;
  c.sock.SendBuf(plat::kIpv4Loopback, peer.Port(), "to-peer", 7);
  Datagram d;
  ASSERT_TRUE(peer.Receive(d)) << "nothing arrived through the relay";
  EXPECT_EQ(d.data, "to-peer");
  (void)relay_host;
  // The peer answers whoever sent it the datagram: the relay.
  peer.Send(d.ip, d.port, "to-client");
  ASSERT_TRUE(c.inbox.Pop(d));
  EXPECT_EQ(d.data, "to-client");
  EXPECT_EQ(d.ip, plat::kIpv4Loopback);  // the true source, from the relay header
  EXPECT_EQ(d.port, peer.Port());
}

}  // namespace

TEST(QnUdpSocketProxy, UserPasswordAssociationCarriesDatagramsBothWays) {
  struct Case {
    const char* mode;
    const char* why;
  } cases[] = {
      {"ok", "plain exchange"},
      {"split", "every reply arrives one byte at a time"},
      {"zero-bind", "relay address 0.0.0.0 means the proxy's own address"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    udptest::ScriptedProxy proxy;
    ASSERT_TRUE(proxy.Start("127.0.0.31", k.mode, "alice", "s3cret"));
    Collector c;
    c.sock.SetProxy({.Enabled = true, .Host = "127.0.0.31", .Port = proxy.Port(),
                     .User = "alice", .Password = "s3cret"});
    ASSERT_NO_THROW(c.sock.SetActive(true));
    ASSERT_TRUE(c.sock.GetActive());
    EXPECT_EQ(c.sock.GetRelayIP(), Ip("127.0.0.31"));
    ExchangeThroughRelay(c, Ip("127.0.0.31"));
    c.sock.SetActive(false);
  }
}

TEST(QnUdpSocketProxy, RefusalsFailActivationAndLeaveNothingOpen) {
  const std::string long_text(256, 'u');
  struct Case {
    const char* mode;
    std::string user, password;
    const char* message;
  } cases[] = {
      {"ok", "alice", "wrong", "代理服务器身份验证失败!错误码是"},
      {"refuse-method", "alice", "s3cret", "代理服务器身份验证失败!错误码是"},
      {"refuse-method", "", "", "代理服务器身份验证失败!错误码是"},
      {"close-early", "alice", "s3cret", "代理服务器身份验证失败!错误码是"},
      {"refuse-udp", "alice", "s3cret", "代理服务器不支持UDP!错误码是"},
      {"domain-bind", "alice", "s3cret", "代理服务器不支持UDP!错误码是"},
      {"ok", long_text, "s3cret", "代理服务器身份验证失败!错误码是"},
      {"ok", "alice", long_text, "代理服务器身份验证失败!错误码是"},
  };
  udptest::ScriptedProxy proxy_ok, proxy_method, proxy_early, proxy_udp, proxy_domain;
  ASSERT_TRUE(proxy_ok.Start("127.0.0.32", "ok", "alice", "s3cret"));
  ASSERT_TRUE(proxy_method.Start("127.0.0.32", "refuse-method"));
  ASSERT_TRUE(proxy_early.Start("127.0.0.32", "close-early"));
  ASSERT_TRUE(proxy_udp.Start("127.0.0.32", "refuse-udp", "alice", "s3cret"));
  ASSERT_TRUE(proxy_domain.Start("127.0.0.32", "domain-bind", "alice", "s3cret"));
  auto port_of = [&](const std::string& mode) {
    if (mode == "refuse-method") return proxy_method.Port();
    if (mode == "close-early") return proxy_early.Port();
    if (mode == "refuse-udp") return proxy_udp.Port();
    if (mode == "domain-bind") return proxy_domain.Port();
    return proxy_ok.Port();
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.mode) + " user of " + std::to_string(k.user.size()) + " bytes");
    Collector c;
    c.sock.SetProxy({.Enabled = true, .Host = "127.0.0.32", .Port = port_of(k.mode),
                     .User = k.user, .Password = k.password});
    try {
      c.sock.SetActive(true);
      ADD_FAILURE() << "activation succeeded";
    } catch (const TUDPException& e) {
      EXPECT_TRUE(StartsWith(e.what(), k.message)) << plat::AnsiToUtf8(e.what());
    }
    EXPECT_FALSE(c.sock.GetActive());
    EXPECT_TRUE(PortIsFree(c.sock.GetPort()));  // no half-open socket left behind
  }
  // Nobody listening at all: a TCP port held bound but never listening, so
  // no other program on the machine can start listening there meanwhile.
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = Ip("127.0.0.32");  // already in network order
  socklen_t at_len = sizeof at;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&at), &at_len), 0);
  const std::uint16_t closed_port = ntohs(at.sin_port);
  Collector c;
  c.sock.SetProxy({.Enabled = true, .Host = "127.0.0.32", .Port = closed_port, .User = {}, .Password = {}});
  try {
    c.sock.SetActive(true);
    ADD_FAILURE() << "activation succeeded";
  } catch (const TUDPException& e) {
    EXPECT_TRUE(StartsWith(e.what(), "无法连接到代理服务器，错误码是")) << plat::AnsiToUtf8(e.what());
  }
  EXPECT_FALSE(c.sock.GetActive());
  close(holder);
}

TEST(QnUdpSocketProxy, MalformedOrForeignRelayDatagramsAreDropped) {
  udptest::ScriptedProxy proxy;
  ASSERT_TRUE(proxy.Start("127.0.0.33", "ok"));
  Collector c;
  c.sock.SetProxy({.Enabled = true, .Host = "127.0.0.33", .Port = proxy.Port(), .User = {}, .Password = {}});
  ASSERT_NO_THROW(c.sock.SetActive(true));

  // Something that looks like a relay datagram but comes from elsewhere.
  udptest::Peer stranger(Ip("127.0.0.34"));
  std::string forged("\x00\x00\x00\x01\x7f\x00\x00\x01\x00\x09", 10);
  stranger.Send(plat::kIpv4Loopback, c.sock.GetPort(), forged + "forged");
  // The scripted relay answers INJECT with too-short, fragmented and
  // non-IPv4 datagrams, then a good one.
  c.sock.SendBuf(plat::kIpv4Loopback, 9, "INJECT", 6);
  Datagram d;
  ASSERT_TRUE(c.inbox.Pop(d));
  EXPECT_EQ(d.data, "after-bad");
  EXPECT_EQ(d.ip, plat::kIpv4Loopback);
  EXPECT_EQ(d.port, 9);
  EXPECT_FALSE(c.inbox.Pop(d, 100));
  EXPECT_EQ(c.inbox.Total(), 1);
}

namespace {

// A dante SOCKS server on its own loopback address with a generated
// configuration; no authentication.
class Danted {
 public:
  ~Danted() {
    child_.Stop();
    if (!dir_.empty()) {
      std::remove((dir_ + "/danted.conf").c_str());
      std::remove((dir_ + "/danted.log").c_str());
      rmdir(dir_.c_str());
    }
  }
  // Empty on success, else why it could not start.
  std::string Start(const char* host) {
    const char* exe = "/usr/sbin/danted";
    if (access(exe, X_OK) != 0) return "danted is not installed (Debian package dante-server)";
    host_ = host;
    port_ = FreeTcpPort(host);
    if (!port_) return "no free TCP port";
    char tmpl[] = "/tmp/dunso-danted-XXXXXX";
    if (!mkdtemp(tmpl)) return "no temporary folder";
    dir_ = tmpl;
    std::ofstream conf(dir_ + "/danted.conf");
    conf << "logoutput: stderr\n"
         << "internal: " << host << " port = " << port_ << "\n"
         << "external: 127.0.0.1\n"
         << "socksmethod: none\n"
         << "clientmethod: none\n"
         << "user.privileged: root\n"
         << "user.unprivileged: nobody\n"
         << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
         << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: udpassociate udpreply }\n";
    conf.close();
    // Under timeout(1), so the server ends even if this test dies before
    // stopping it (timeout passes our SIGTERM on to it).
    if (!child_.Start({"timeout", "60", exe, "-f", dir_ + "/danted.conf", "-N", "1"},
                      dir_ + "/danted.log"))
      return "danted did not start";
    for (int i = 0; i < 100; ++i) {
      plat::TcpStream probe;
      if (probe.Connect(Ip(host), port_, 200) == 0) return {};
      if (!child_.Alive()) break;
      usleep(50 * 1000);
    }
    std::ifstream log(dir_ + "/danted.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    return "danted is not accepting connections: " + text.substr(0, 400);
  }
  std::uint16_t Port() const { return port_; }

 private:
  static std::uint16_t FreeTcpPort(const char* host) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Ip(host);
    std::uint16_t port = 0;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(fd);
    return port;
  }

  udptest::Child child_;
  std::string host_, dir_;
  std::uint16_t port_ = 0;
};

}  // namespace

TEST(QnUdpSocketProxy, RealDanteServerRelaysBothWays) {
  Danted dante;
  const std::string why = dante.Start("127.0.0.35");
  if (!why.empty()) GTEST_SKIP() << why;
  // Once anonymous, once with a user name the server does not ask for (it
  // picks "no authentication" from the two methods offered).
  for (const char* user : {"", "alice"}) {
    SCOPED_TRACE(std::string("user '") + user + "'");
    Collector c;
    c.sock.SetProxy({.Enabled = true, .Host = "127.0.0.35", .Port = dante.Port(),
                     .User = user, .Password = "pw"});
    ASSERT_NO_THROW(c.sock.SetActive(true));
    ExchangeThroughRelay(c, Ip("127.0.0.35"));
    c.sock.SetActive(false);
  }
}

TEST(QnUdpSocket, HandlersSeeTimeOutsAndFailuresOfEachKind) {
  struct Seen {
    std::atomic<int> timeouts{0};
    std::vector<std::pair<TUDPErrorKind, int>> errors;
    bool clear = false;
  } seen;
  TqnUDPSocket sock(49152);
  sock.SetOnError(
      [](void* p, TqnUDPSocket&, TUDPErrorKind kind, int& code) {
        auto* s = static_cast<Seen*>(p);
        s->errors.emplace_back(kind, code);
        if (s->clear) code = 0;
      },
      &seen);
  sock.SetOnTimeOut([](void* p) { static_cast<Seen*>(p)->timeouts++; }, &seen);
  sock.SetTimeOut(5);
  EXPECT_EQ(sock.GetRecvBufSize(), 8192);
  sock.SetActive(true);
  ASSERT_TRUE(sock.GetActive());
  EXPECT_EQ(sock.GetRecvBufSize(), 49152);
  for (int i = 0; i < 300 && seen.timeouts < 3; ++i) usleep(10000);
  EXPECT_GE(seen.timeouts, 3);
  sock.SetTimeOut(-1);

  // A send the system refuses (port 0) reaches the handler as a send
  // failure and is raised while the handler leaves the code standing.
  try {
    sock.SendBuf(plat::kIpv4Loopback, 0, "x", 1);
    ADD_FAILURE() << "send to port 0 went through";
  } catch (const TUDPException& e) {
    EXPECT_TRUE(StartsWith(e.what(), "发送数据错误!错误号是")) << plat::AnsiToUtf8(e.what());
  }
  ASSERT_EQ(seen.errors.size(), 1u);
  EXPECT_EQ(seen.errors[0].first, TUDPErrorKind::Send);
  seen.clear = true;
  EXPECT_NO_THROW(sock.SendBuf(plat::kIpv4Loopback, 0, "x", 1));
  // The broadcast address is refused before any handler, broadcast or not.
  sock.SetBroadcast(true);
  EXPECT_THROW(sock.SendBuf(plat::kIpv4Broadcast, 9, "x", 1), TUDPException);

  // Opening on a port held without reuse: an open failure.
  plat::UdpSocket holder;
  ASSERT_EQ(holder.Open({}), 0);
  TqnUDPSocket second(8192);
  second.SetOnError(
      [](void* p, TqnUDPSocket&, TUDPErrorKind kind, int& code) {
        static_cast<Seen*>(p)->errors.emplace_back(kind, code);
      },
      &seen);
  second.SetPort(holder.LocalPort());
  try {
    second.SetActive(true);
    ADD_FAILURE() << "bound a held port";
  } catch (const TUDPException& e) {
    EXPECT_EQ(std::string(e.what()), plat::Utf8ToAnsi("初始化套接字发生错误，错误码是98"));
  }
  EXPECT_FALSE(second.GetActive());
  EXPECT_EQ(seen.errors.back().first, TUDPErrorKind::Open);
  EXPECT_EQ(seen.errors.back().second, EADDRINUSE);
}

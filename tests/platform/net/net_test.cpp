/*
 * Drives the plat address, UDP, TCP and receive-thread code with real traffic over the loopback
 * network. Sockets are mostly opened without a port, so the system picks a free one, and the tests
 * read it back to know where to send. Calls report 0 or an errno value, while UDP reads report a
 * status, with kWouldBlock for an empty queue. Where a datagram may still be on its way, a loop
 * polls with 5 ms sleeps and a bounded count, so a lost one fails the test and does not hang it.
 * The thread tests share a Drain between the handlers and the test body.
 */
#include "net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <string>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace plat;

TEST(NetAddress, DottedTextAndNetworkOrder) {
  struct Case {
    const char* text;
    std::uint8_t bytes[4];
  } cases[] = {
      {"127.0.0.1", {127, 0, 0, 1}},
      {"0.0.0.0", {0, 0, 0, 0}},
      {"255.255.255.255", {255, 255, 255, 255}},
      {"10.20.30.40", {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    Ipv4 ip = 1;
    ASSERT_TRUE(ParseIpv4(c.text, ip)) << c.text;
    EXPECT_EQ(std::memcmp(&ip, c.bytes, 4), 0) << c.text;  // network order in memory
    EXPECT_EQ(ip, MakeIpv4(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
    EXPECT_EQ(Ipv4ToText(ip), c.text);
    EXPECT_EQ(ResolveHost(c.text), ip);
  }
  // The text must be exactly four numbers up to 255: a missing or fifth part, 256 and even one
  // trailing blank are refused.
  for (const char* bad : {"", "1.2.3", "1.2.3.256", "abc", "1.2.3.4.5", "127.0.0.1 "}) {
    Ipv4 ip = 0;
    EXPECT_FALSE(ParseIpv4(bad, ip)) << bad;
  }
  EXPECT_EQ(ResolveHost("localhost"), kIpv4Loopback);
  EXPECT_EQ(ResolveHost("no-such-host.invalid"), 0u);
  // The explicit length of 10 keeps the NUL inside the view (5 + 1 + 4 bytes). A lookup that
  // stopped at the NUL would ask for "local" and ignore the rest.
  EXPECT_EQ(ResolveHost(std::string_view("local\0host", 10)), 0u);
}

TEST(NetUdp, ExchangeReportsSourceAndDetectsOversizedDatagrams) {
  UdpSocket a, b;
  ASSERT_EQ(a.Open({.bind_ip = kIpv4Loopback}), 0);
  ASSERT_EQ(b.Open({.bind_ip = kIpv4Loopback}), 0);
  ASSERT_NE(a.LocalPort(), 0);
  EXPECT_EQ(a.LocalIp(), kIpv4Loopback);

  char buf[16];
  // An empty queue answers at once. The reads further down do not wait either, so they rely on
  // loopback queueing a datagram before its send returns.
  EXPECT_EQ(b.Receive(buf, sizeof buf).status, UdpReceive::Status::kWouldBlock);

  ASSERT_EQ(a.SendTo(kIpv4Loopback, b.LocalPort(), "hello", 5), 0);
  // The two pieces leave as one datagram: 2 + 4 bytes arrive in a single read as "hello!".
  ASSERT_EQ(a.SendTo2(kIpv4Loopback, b.LocalPort(), "he", 2, "llo!", 4), 0);
  // One byte more than buf holds. The read then reports 17, the size that was sent, so on
  // kTruncated the size must not be used as the count of bytes in buf.
  std::string big(17, 'x');
  ASSERT_EQ(a.SendTo(kIpv4Loopback, b.LocalPort(), big.data(), big.size()), 0);
  // An empty datagram is still a datagram: it reads as kData with size 0, not as kWouldBlock.
  ASSERT_EQ(a.SendTo(kIpv4Loopback, b.LocalPort(), "", 0), 0);

  auto r = b.Receive(buf, sizeof buf);
  ASSERT_EQ(r.status, UdpReceive::Status::kData);
  EXPECT_EQ(std::string(buf, r.size), "hello");
  EXPECT_EQ(r.ip, kIpv4Loopback);
  EXPECT_EQ(r.port, a.LocalPort());
  r = b.Receive(buf, sizeof buf);
  ASSERT_EQ(r.status, UdpReceive::Status::kData);
  EXPECT_EQ(std::string(buf, r.size), "hello!");
  r = b.Receive(buf, sizeof buf);
  EXPECT_EQ(r.status, UdpReceive::Status::kTruncated);
  EXPECT_EQ(r.size, 17u);
  r = b.Receive(buf, sizeof buf);
  EXPECT_EQ(r.status, UdpReceive::Status::kData);
  EXPECT_EQ(r.size, 0u);
}

// Many datagrams taken per call: every queued datagram comes once, in
// arrival order, with its own source and size; one larger than a slot is
// reported cut (with its real size) without touching its neighbours; and a
// wildcard socket learns where each peer reached it, as one read at a time
// does.
TEST(NetUdp, ReceiveManyTakesQueuedDatagramsInOrderWithTheirSources) {
  UdpSocket server;
  ASSERT_EQ(server.Open({}), 0);
  const std::uint16_t port = server.LocalPort();
  // The server is bound to the wildcard address, so it can be reached at these addresses of the
  // loopback network as well as at 127.0.0.1.
  const Ipv4 reached[] = {MakeIpv4(127, 0, 0, 2), MakeIpv4(127, 0, 0, 3)};
  UdpSocket clients[2];
  for (auto& c : clients) ASSERT_EQ(c.Open({.bind_ip = kIpv4Loopback}), 0);
  struct Sent {
    std::size_t client;
    std::string text;
  };
  std::vector<Sent> sent;
  for (std::size_t i = 0; i < 21; ++i) {
    // Clients alternate, so neighbours in a batch have different source ports and a result paired
    // with the wrong slot shows.
    const std::size_t c = i % 2;
    // Sizes 0 to 20 bytes: 17 and more do not fit a 16-byte slot.
    std::string text(i, static_cast<char>('a' + i));
    ASSERT_EQ(clients[c].SendTo(reached[c], port, text.data(), text.size()), 0);
    sent.push_back({c, text});
  }
  // Eight slots of 16 bytes: with all 21 datagrams queued, the calls return 8, 8 and 5.
  UdpReceiveBatch batch(8, 16);
  std::vector<std::size_t> counts;
  std::size_t next = 0;
  // Only calls that return nothing count as waits, so the loop gives up after about 2 seconds (400
  // times 5 ms) without data.
  for (int wait = 0; next < sent.size() && wait < 400;) {
    UdpReceive failure;
    const std::size_t n = server.ReceiveMany(batch, failure);
    if (n == 0) {
      ASSERT_EQ(failure.status, UdpReceive::Status::kWouldBlock);
      ++wait;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    counts.push_back(n);
    ASSERT_EQ(batch.Count(), n);
    // The second condition keeps a surplus datagram from indexing past the end of sent.
    for (std::size_t i = 0; i < n && next < sent.size(); ++i, ++next) {
      SCOPED_TRACE(next);
      const UdpReceive& r = batch.Result(i);
      const Sent& want = sent[next];
      EXPECT_EQ(r.ip, kIpv4Loopback);
      EXPECT_EQ(r.port, clients[want.client].LocalPort());
      EXPECT_EQ(r.size, want.text.size());
      // Sizes 17 to 20 are cut. Their text is not compared, since r.size is then larger than the
      // slot that batch.Data points to.
      if (want.text.size() > 16) {
        EXPECT_EQ(r.status, UdpReceive::Status::kTruncated);
      } else {
        ASSERT_EQ(r.status, UdpReceive::Status::kData);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(batch.Data(i)), r.size), want.text);
      }
    }
  }
  EXPECT_EQ(next, sent.size());
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), 8u);  // all were queued: a full batch per call
  UdpReceive failure;
  // With the queue drained, the count is 0 and the reason is found in failure; a datagram
  // delivered twice would show here.
  EXPECT_EQ(server.ReceiveMany(batch, failure), 0u);
  EXPECT_EQ(failure.status, UdpReceive::Status::kWouldBlock);
  // The answers go out from the addresses the peers reached.
  char buf[16];
  for (std::size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(server.SendTo(kIpv4Loopback, clients[c].LocalPort(), "back", 4), 0);
    UdpReceive r;
    for (int wait = 0; wait < 200 && (r = clients[c].Receive(buf, sizeof buf)).status == UdpReceive::Status::kWouldBlock;
         ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(r.status, UdpReceive::Status::kData);
    EXPECT_EQ(r.ip, reached[c]);
  }
}

// The receive buffer sized for a payload figure holds that many datagrams
// while nobody reads: 49,152 bytes of 926-byte datagrams are 53 of them,
// and 8,192 bytes of 100-byte ones 81.
TEST(NetUdp, AReceiveBufferSizedForDatagramsHoldsAsManyAsItsPayloadFigure) {
  for (const auto& [payload, datagram] : {std::pair{49152, 926}, std::pair{8192, 100}, std::pair{65536, 1400}}) {
    SCOPED_TRACE(std::to_string(payload) + " / " + std::to_string(datagram));
    // The kernel charges its own overhead for each queued datagram against the receive buffer, so
    // the amount to ask for may exceed the payload but must not fall below it.
    const int ask = UdpReceiveBufferFor(payload, datagram);
    EXPECT_GE(ask, payload);
    UdpSocket in, out;
    ASSERT_EQ(in.Open({.bind_ip = kIpv4Loopback, .receive_buffer = ask}), 0);
    ASSERT_EQ(out.Open({.bind_ip = kIpv4Loopback}), 0);
    // Rounds down to whole datagrams: 65536 / 1400 gives 46.
    const int count = payload / datagram;
    const std::string text(static_cast<std::size_t>(datagram), 'd');
    for (int i = 0; i < count; ++i) ASSERT_EQ(out.SendTo(kIpv4Loopback, in.LocalPort(), text.data(), text.size()), 0);
    std::vector<char> buf(2048);
    int held = 0;
    while (in.Receive(buf.data(), buf.size()).status == UdpReceive::Status::kData) ++held;
    // A full receive buffer drops datagrams without an error to the sender, so a loss shows only
    // in this count.
    EXPECT_EQ(held, count);
  }
  // A datagram size of 0 gives the payload figure back unchanged.
  EXPECT_EQ(UdpReceiveBufferFor(49152, 0), 49152);
}

// A socket bound to the wildcard address answers each peer from the address
// the peer reached it at, on every way of sending; the system's own choice
// for loopback would be 127.0.0.1 for all of them.
TEST(NetUdp, WildcardSocketAnswersFromTheAddressItWasReachedAt) {
  UdpSocket server;
  ASSERT_EQ(server.Open({}), 0);
  const std::uint16_t port = server.LocalPort();
  // Each client is bound to 127.0.0.1 and reaches the server at another
  // address of the loopback network.
  const Ipv4 reached[] = {MakeIpv4(127, 0, 0, 2), MakeIpv4(127, 0, 0, 3), MakeIpv4(127, 0, 0, 4),
                          kIpv4Loopback};
  std::vector<UdpSocket> clients(std::size(reached));
  std::vector<UdpTarget> targets;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ASSERT_EQ(clients[i].Open({.bind_ip = kIpv4Loopback}), 0);
    ASSERT_EQ(clients[i].SendTo(reached[i], port, "hi", 2), 0);
    targets.push_back({kIpv4Loopback, clients[i].LocalPort()});
  }
  char buf[16];
  for (std::size_t i = 0; i < clients.size(); ++i) {
    UdpReceive r;
    // Reading is what teaches the server where a peer reached it, so each greeting has to be taken
    // before the answers are sent.
    for (int wait = 0; wait < 200 && (r = server.Receive(buf, sizeof buf)).status == UdpReceive::Status::kWouldBlock;
         ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(r.status, UdpReceive::Status::kData);
  }
  // Moved, the socket keeps what it learnt.
  UdpSocket moved = std::move(server);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ASSERT_EQ(moved.SendTo(kIpv4Loopback, clients[i].LocalPort(), "one", 3), 0);
    ASSERT_EQ(moved.SendTo2(kIpv4Loopback, clients[i].LocalPort(), "tw", 2, "o", 1), 0);
  }
  std::size_t sent = 0;
  ASSERT_EQ(moved.SendToMany(targets.data(), targets.size(), "many", 4, &sent), 0);
  EXPECT_EQ(sent, targets.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    // Each client gets its answers in the order they were sent: SendTo, SendTo2 (joined from "tw"
    // and "o"), then SendToMany.
    for (const char* want : {"one", "two", "many"}) {
      SCOPED_TRACE(Ipv4ToText(reached[i]) + " " + want);
      UdpReceive r;
      for (int wait = 0;
           wait < 200 && (r = clients[i].Receive(buf, sizeof buf)).status == UdpReceive::Status::kWouldBlock; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(r.status, UdpReceive::Status::kData);
      EXPECT_EQ(std::string(buf, r.size), want);
      EXPECT_EQ(r.ip, reached[i]);
      EXPECT_EQ(r.port, port);
    }
  }
  // A peer not heard from gets the system's choice.
  UdpSocket stranger;
  ASSERT_EQ(stranger.Open({.bind_ip = kIpv4Loopback}), 0);
  ASSERT_EQ(moved.SendTo(kIpv4Loopback, stranger.LocalPort(), "x", 1), 0);
  UdpReceive r;
  for (int wait = 0; wait < 200 && (r = stranger.Receive(buf, sizeof buf)).status == UdpReceive::Status::kWouldBlock;
       ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(r.status, UdpReceive::Status::kData);
  EXPECT_EQ(r.ip, kIpv4Loopback);
}

TEST(NetUdp, PortHeldWithoutReuseRefusesSecondBind) {
  UdpSocket a, b, c;
  ASSERT_EQ(a.Open({.bind_ip = kIpv4Loopback}), 0);
  // Reuse asked for by the newcomer alone is not enough: the holder did not ask for it, so the
  // bind fails and the socket stays closed.
  EXPECT_EQ(b.Open({.bind_ip = kIpv4Loopback, .port = a.LocalPort(), .reuse_address = true}),
            EADDRINUSE);
  EXPECT_FALSE(b.IsOpen());
  // Two sockets that both ask for reuse may share the port.
  ASSERT_EQ(c.Open({.port = 0, .reuse_address = true}), 0);
  UdpSocket d;
  EXPECT_EQ(d.Open({.port = c.LocalPort(), .reuse_address = true}), 0);
  EXPECT_FALSE(NetErrorText(EADDRINUSE).empty());
}

// A listening socket on loopback written with the plain system calls, so the
// stream is checked against an independent peer.
struct Listener {
  // Owned by the Listener and closed by its destructor, so the port is given up at the end of the
  // scope.
  int fd = -1;
  std::uint16_t port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname can tell which only after
    // the bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Once listening, the kernel completes handshakes by itself, so a test can connect first and
    // accept afterwards on the same thread.
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

TEST(NetTcp, ReceiveExactCollectsPiecesAndHonoursTimeouts) {
  Listener l;
  TcpStream s;
  ASSERT_EQ(s.Connect(kIpv4Loopback, l.port, 2000), 0);
  EXPECT_EQ(s.PeerIp(), kIpv4Loopback);
  const int peer = accept(l.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  // Sends one byte at a time with pauses, so a read of 4 bytes has to gather several arrivals and
  // leave "ef" in the stream for the next call.
  std::thread writer([peer] {
    for (char c : std::string("abcdef")) {
      send(peer, &c, 1, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  char got[6];
  EXPECT_EQ(s.ReceiveExact(got, 4, 2000), 0);
  EXPECT_EQ(std::string(got, 4), "abcd");
  writer.join();
  EXPECT_EQ(s.ReceiveExact(got, 2, 2000), 0);
  EXPECT_EQ(std::string(got, 2), "ef");
  // Nothing more comes: a bounded wait.
  EXPECT_EQ(s.ReceiveExact(got, 1, 50), ETIMEDOUT);
  // The receive that timed out leaves the stream usable in both directions.
  ASSERT_EQ(s.SendAll("xyz", 3, 1000), 0);
  char back[3];
  ASSERT_EQ(recv(peer, back, 3, MSG_WAITALL), 3);
  EXPECT_EQ(std::string(back, 3), "xyz");
  // Closed early: the missing bytes are an error, not a short success.
  send(peer, "q", 1, 0);
  // The peer has read everything sent to it, so this is an orderly close, which a plain recv
  // reports as 0. ReceiveExact turns it into ECONNRESET because one of the two bytes is missing.
  close(peer);
  EXPECT_EQ(s.ReceiveExact(got, 2, 1000), ECONNRESET);
}

TEST(NetTcp, ConnectToClosedPortFails) {
  // Takes the port of a listener that is closed again at the end of the block, so nobody should be
  // listening there.
  std::uint16_t port;
  { Listener l; port = l.port; }
  TcpStream s;
  EXPECT_EQ(s.Connect(kIpv4Loopback, port, 1000), ECONNREFUSED);
  EXPECT_FALSE(s.IsOpen());
}

// The context passed to the handlers as a void pointer. The plain fields are set before Start,
// because the receive thread reads them without the lock.
struct Drain {
  UdpSocket* socket = nullptr;
  ReceiveThread* thread = nullptr;
  // Changed under m so that waiters are woken reliably, and atomic because the tests also read it
  // without the lock.
  std::atomic<int> count{0};
  std::atomic<int> timeouts{0};
  bool stop_inside = false;
  std::mutex m;
  std::condition_variable cv;

  // Takes one datagram per call and returns true, or returns false without counting when the queue
  // is empty.
  static bool OnRead(void* p) {
    auto* d = static_cast<Drain*>(p);
    char buf[64];
    auto r = d->socket->Receive(buf, sizeof buf);
    if (r.status == UdpReceive::Status::kWouldBlock) return false;
    // Stops before counting and outside the lock: once a waiter sees the count, Stop has already
    // returned on this thread.
    if (d->stop_inside) d->thread->Stop();
    std::lock_guard lock(d->m);  // notified under the lock: the waiter may end the test
    d->count++;
    d->cv.notify_all();
    return true;
  }
  static void OnTimeout(void* p) {
    auto* d = static_cast<Drain*>(p);
    std::lock_guard lock(d->m);
    d->timeouts++;
    d->cv.notify_all();
  }
  // Evaluates pred with m held and returns its last value, so running out of the 5 seconds gives
  // false if the condition still does not hold.
  bool WaitFor(auto pred) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), pred);
  }
};

TEST(NetReceiveThread, DeliversEveryDatagramAndStopsOnRequest) {
  UdpSocket s, out;
  ASSERT_EQ(s.Open({.bind_ip = kIpv4Loopback}), 0);
  ASSERT_EQ(out.Open({}), 0);
  ReceiveThread t;
  Drain d;
  d.socket = &s;
  d.thread = &t;
  ASSERT_EQ(t.Start(s, -1, &Drain::OnRead, nullptr, &d), 0);
  EXPECT_TRUE(t.Running());
  EXPECT_FALSE(t.OnOwnThread());
  for (int i = 0; i < 50; ++i) ASSERT_EQ(out.SendTo(kIpv4Loopback, s.LocalPort(), "x", 1), 0);
  EXPECT_TRUE(d.WaitFor([&] { return d.count == 50; }));
  t.Stop();
  EXPECT_FALSE(t.Running());
  // The socket is still open and can take this datagram; a thread that had outlived Stop would
  // raise the count to 51.
  ASSERT_EQ(out.SendTo(kIpv4Loopback, s.LocalPort(), "x", 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(d.count, 50);  // nothing is handled after Stop returned
}

TEST(NetReceiveThread, StopFromInsideHandlerEndsTheThread) {
  UdpSocket s, out;
  ASSERT_EQ(s.Open({.bind_ip = kIpv4Loopback}), 0);
  ASSERT_EQ(out.Open({}), 0);
  // Held by pointer so that it can be destroyed explicitly while the socket and the Drain still
  // exist.
  auto t = std::make_unique<ReceiveThread>();
  Drain d;
  d.socket = &s;
  d.thread = t.get();
  d.stop_inside = true;
  ASSERT_EQ(t->Start(s, -1, &Drain::OnRead, nullptr, &d), 0);
  // Five datagrams are sent but only the first is handled, as its handler stops the thread.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(out.SendTo(kIpv4Loopback, s.LocalPort(), "x", 1), 0);
  EXPECT_TRUE(d.WaitFor([&] { return d.count >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(d.count, 1);  // the thread ended after the handler that stopped it
  EXPECT_FALSE(t->Running());
  t.reset();
}

TEST(NetReceiveThread, TimeoutHandlerRunsWhenNothingArrives) {
  UdpSocket s;
  ASSERT_EQ(s.Open({.bind_ip = kIpv4Loopback}), 0);
  ReceiveThread t;
  Drain d;
  d.socket = &s;
  // Nothing is sent to this socket, so only the 10 ms timeout can call a handler; waiting for
  // three shows that it repeats.
  ASSERT_EQ(t.Start(s, 10, &Drain::OnRead, &Drain::OnTimeout, &d), 0);
  EXPECT_TRUE(d.WaitFor([&] { return d.timeouts >= 3; }));
  // Changes the timeout while the thread runs; Stop must still end the thread afterwards, before d
  // goes out of scope.
  t.SetTimeout(-1);
  t.Stop();
  // Never opened, so Start has to report an error.
  UdpSocket closed;
  EXPECT_NE(t.Start(closed, -1, &Drain::OnRead, nullptr, &d), 0);
}

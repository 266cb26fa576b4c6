// The three raw UDP endpoints through their factories and Iv4BaseudpServer,
// on loopback sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "log.h"
#include "qnUdpServer.h"
#include "qnUdpServerC.h"
#include "text.h"
#include "udpTestUtil.h"
#include "uv4idudpServer.h"

using udptest::Datagram;

namespace {

// Collects the process's log lines while alive.
class LogCapture {
 public:
  // The sink is process-wide, and the destructor sets it to null rather than putting an earlier
  // one back, so only one capture may be alive at a time.
  LogCapture() { plat::SetLogSink(&Sink, this); }
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  // Returns a copy made under the lock, so callers can walk it while other threads go on logging.
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_);
    return lines_;
  }
  // The first line that starts with prefix (empty when none).
  std::string Find(const std::string& prefix) {
    for (const auto& l : Lines())
      if (l.rfind(prefix, 0) == 0) return l;
    return {};
  }

 private:
  // Runs on whichever thread logs, including an endpoint's receive thread, hence the lock around
  // the append.
  static void Sink(void* self, std::string_view text) {
    auto* me = static_cast<LogCapture*>(self);
    std::lock_guard lock(me->m_);
    me->lines_.emplace_back(text);
  }
  std::mutex m_;
  std::vector<std::string> lines_;
};

using Factory = void (*)(Iv4BaseudpServer**);

// One row of the parameter table. The name also becomes the test name suffix, so it may hold only
// characters that gtest accepts there.
struct Kind {
  const char* name;  // class name in log lines
  Factory factory;
  // Tests use this as an exact limit: a datagram of this size must arrive whole, and one byte more
  // must not arrive.
  int largest;       // largest datagram delivered
};
// Found by gtest through argument lookup, so a failing parameter is shown by its name rather than
// as raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {"Tv4QnUdpServer", &__Get_qn_udp_Server, 8192},
    {"Tv4QnUdpServerC", &__Get_qn_udp_ServerC, 49152},
    {"Tv4idudpServer", &__Get_id_udp_Server, 38528},
};

TIntf<Iv4BaseudpServer> Make(Factory f) {
  // Must start as null, because a factory releases whatever the output already holds before it
  // writes the new object.
  Iv4BaseudpServer* p = nullptr;
  f(&p);
  // Adopt takes over the reference the factory handed out without adding one, so the returned
  // holder is the sole owner.
  return TIntf<Iv4BaseudpServer>::Adopt(p);
}

// An endpoint with a receive callback feeding an inbox.
struct Endpoint {
  udptest::Inbox inbox;  // outlives the endpoint, whose thread feeds it
  TIntf<Iv4BaseudpServer> udp;
  // Registers this object's own address with the endpoint, so an Endpoint must stay where it was
  // built. It is left inactive; tests activate it themselves.
  explicit Endpoint(Factory f) : udp(Make(f)) { udp->SetOnRead(&OnRead, this); }
  static void OnRead(void* data, Cardinal ip, Word port, const void* buf, Integer size) {
    static_cast<Endpoint*>(data)->inbox.Push(ip, port, buf, size);
  }
};

class EndpointKinds : public ::testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(All, EndpointKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(EndpointKinds, TwoEndpointsExchangeBothWaysWithSourceReported) {
  Endpoint a(GetParam().factory), b(GetParam().factory);
  EXPECT_EQ(a.udp->GetPort(), 0);
  EXPECT_FALSE(a.udp->GetActive());
  a.udp->SetActive(true);
  b.udp->SetActive(true);
  ASSERT_TRUE(a.udp->GetActive());
  ASSERT_TRUE(b.udp->GetActive());
  ASSERT_NE(a.udp->GetPort(), 0);  // the port the system chose
  ASSERT_NE(a.udp->GetPort(), b.udp->GetPort());

  TOnUdpRead cb;
  void* data;
  a.udp->GetOnRead(cb, data);
  EXPECT_EQ(cb, &Endpoint::OnRead);
  EXPECT_EQ(data, &a);

  // For example 8192 bytes for the first kind and 49152 for the second.
  const std::string big(GetParam().largest, 'z');
  a.udp->Send(plat::kIpv4Loopback, b.udp->GetPort(), "ping", 4);
  a.udp->Send(plat::kIpv4Loopback, b.udp->GetPort(), big.data(), static_cast<Integer>(big.size()));
  Datagram d;
  ASSERT_TRUE(b.inbox.Pop(d));
  EXPECT_EQ(d.data, "ping");
  EXPECT_EQ(d.ip, plat::kIpv4Loopback);
  EXPECT_EQ(d.port, a.udp->GetPort());
  ASSERT_TRUE(b.inbox.Pop(d));
  EXPECT_EQ(d.data, big);  // the largest datagram of the kind arrives whole

  // The answer goes to the address and port exactly as the callback reported them, which shows
  // that both are in the form Send expects.
  b.udp->Send(d.ip, d.port, "pong", 4);
  ASSERT_TRUE(a.inbox.Pop(d));
  EXPECT_EQ(d.data, "pong");
  EXPECT_EQ(d.port, b.udp->GetPort());
}

TEST_P(EndpointKinds, OversizedAndEmptyDatagramsAreNotDelivered) {
  Endpoint e(GetParam().factory);
  e.udp->SetActive(true);
  ASSERT_TRUE(e.udp->GetActive());
  udptest::Peer peer;
  // One byte over the limit, so 8193, 49153 or 38529 depending on the kind.
  const std::string too_big(GetParam().largest + 1, 'x');
  peer.Send(plat::kIpv4Loopback, e.udp->GetPort(), too_big);
  peer.Send(plat::kIpv4Loopback, e.udp->GetPort(), "");
  // A marker sent last. If it is the first thing in the inbox, the two datagrams before it were
  // passed over and the endpoint was still receiving afterwards.
  peer.Send(plat::kIpv4Loopback, e.udp->GetPort(), "after");
  Datagram d;
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "after");  // nothing cut, nothing empty came first
  EXPECT_FALSE(e.inbox.Pop(d, 100));
}

// Datagrams that queue up while the callback is busy are still handed over
// one per call, in arrival order, each with its own source, whatever their
// sizes (the largest of the kind among them; few enough to fit the
// socket's receive buffer).
TEST_P(EndpointKinds, AQueuedBurstComesOnePerCallInOrderWithItsSource) {
  struct Held {
    udptest::Inbox inbox;
    std::mutex m;
    std::condition_variable cv;
    // All three flags are guarded by m. The first flag picks the one call that blocks, held tells
    // the test that the receive thread is parked, and go lets it continue.
    bool first = true, go = false, held = false;
    static void OnRead(void* data, Cardinal ip, Word port, const void* buf, Integer size) {
      auto* me = static_cast<Held*>(data);
      me->inbox.Push(ip, port, buf, size);
      std::unique_lock lock(me->m);
      // exchange returns the old value, so the first call sees true and goes on to block, while
      // later calls see false and return at once.
      if (!std::exchange(me->first, false)) return;
      me->held = true;
      me->cv.notify_all();
      // The predicate covers a spurious wake-up and the case where go is set before the wait
      // begins.
      me->cv.wait(lock, [me] { return me->go; });
    }
  } h;
  TIntf<Iv4BaseudpServer> udp = Make(GetParam().factory);
  udp->SetOnRead(&Held::OnRead, &h);
  udp->SetActive(true);
  ASSERT_TRUE(udp->GetActive());
  udptest::Peer peers[2];
  peers[0].Send(plat::kIpv4Loopback, udp->GetPort(), "hold");
  {
    std::unique_lock lock(h.m);
    // Sending starts only once the callback is known to be blocked. Otherwise some datagrams could
    // be handled as they arrive and the burst would not queue.
    ASSERT_TRUE(h.cv.wait_for(lock, std::chrono::seconds(10), [&] { return h.held; }));
  }
  std::vector<std::pair<int, std::string>> sent;
  for (int i = 0; i < 30; ++i) {
    std::string text = "datagram " + std::to_string(i);
    // The largest datagram sits among short ones, so a length or content carried over from it
    // would show up in datagram 8.
    if (i == 7) text.assign(GetParam().largest, 'L');
    // The comparison serves as an index: 0, 3, 6 and so on come from peers[1], the others from
    // peers[0]. The sources thus alternate within the queue, and a source reported for the wrong
    // datagram is noticed.
    peers[i % 3 == 0].Send(plat::kIpv4Loopback, udp->GetPort(), text);
    sent.emplace_back(i % 3 == 0, text);
  }
  {
    std::lock_guard lock(h.m);
    // Changed under the mutex, so the callback cannot miss it between testing the predicate and
    // going to sleep.
    h.go = true;
  }
  h.cv.notify_all();
  Datagram d;
  ASSERT_TRUE(h.inbox.Pop(d));
  EXPECT_EQ(d.data, "hold");
  for (const auto& [peer, text] : sent) {
    SCOPED_TRACE(text.substr(0, 12));
    ASSERT_TRUE(h.inbox.Pop(d));
    EXPECT_EQ(d.data, text);
    EXPECT_EQ(d.ip, plat::kIpv4Loopback);
    EXPECT_EQ(d.port, peers[peer].Port());
  }
  EXPECT_FALSE(h.inbox.Pop(d, 100));
  udp->SetActive(false);
}

TEST_P(EndpointKinds, PortHeldByAnotherSocketLeavesEndpointInactiveWithLogLine) {
  LogCapture log;
  plat::UdpSocket holder;  // holds the port exclusively (no address reuse)
  // Default options let the system choose a free port, which is then read back for the endpoint to
  // collide with.
  ASSERT_EQ(holder.Open({}), 0);
  const Word port = holder.LocalPort();
  Endpoint e(GetParam().factory);
  e.udp->SetPort(port);
  EXPECT_EQ(e.udp->GetPort(), port);
  // The endpoint reports a failed open through its inactive state and a log line; no exception
  // reaches the caller.
  e.udp->SetActive(true);
  EXPECT_FALSE(e.udp->GetActive());
  const std::string line =
      log.Find(std::string(GetParam().name) + ".SetActive Error Port:" + std::to_string(port) + " Error:");
  EXPECT_FALSE(line.empty());
  // 98 is EADDRINUSE on Linux. The two Qn kinds share this message, which is logged in the ANSI
  // encoding, so the literal is converted before the search. For the third kind only the line's
  // prefix is checked.
  if (std::string(GetParam().name) != "Tv4idudpServer") {
    EXPECT_NE(line.find(plat::Utf8ToAnsi("初始化套接字发生错误，错误码是98")), std::string::npos)
        << plat::AnsiToUtf8(line);
  }
  // Sends on the failed endpoint do nothing.
  e.udp->Send(plat::kIpv4Loopback, port, "x", 1);
  // Once the port is free the same endpoint opens there.
  holder.Close();
  e.udp->SetActive(true);
  EXPECT_TRUE(e.udp->GetActive());
  EXPECT_EQ(e.udp->GetPort(), port);
}

TEST_P(EndpointKinds, SendWhileInactiveDoesNothing) {
  LogCapture log;
  udptest::Peer peer;
  auto udp = Make(GetParam().factory);
  udp->Send(plat::kIpv4Loopback, peer.Port(), "x", 1);
  Datagram d;
  EXPECT_FALSE(peer.Receive(d, 100));
  // The send is dropped silently: it leaves no log line either.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_P(EndpointKinds, DeactivatingFromInsideTheCallbackDoesNotDeadlock) {
  struct State {
    udptest::Inbox done;
    std::atomic<int> calls{0};
    TIntf<Iv4BaseudpServer> udp;
  } s;
  s.udp = Make(GetParam().factory);
  s.udp->SetOnRead(
      [](void* data, Cardinal, Word, const void*, Integer) {
        auto* st = static_cast<State*>(data);
        st->calls++;
        st->udp->SetActive(false);
        // Pushed last, so once the test's Pop returns, the SetActive call above has already come
        // back and the state can be checked.
        st->done.Push(0, 0, "", 0);
      },
      &s);
  s.udp->SetActive(true);
  udptest::Peer peer;
  // Five datagrams leave several still waiting when the first callback closes the endpoint; they
  // must not cause further calls.
  for (int i = 0; i < 5; ++i) peer.Send(plat::kIpv4Loopback, s.udp->GetPort(), "x");
  Datagram d;
  ASSERT_TRUE(s.done.Pop(d));
  EXPECT_FALSE(s.udp->GetActive());
  // Gives a wrongly surviving receive thread time to make another call before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.calls, 1);  // the thread ended with that callback
  // And it can be opened again.
  s.udp->SetActive(true);
  EXPECT_TRUE(s.udp->GetActive());
  peer.Send(plat::kIpv4Loopback, s.udp->GetPort(), "x");
  ASSERT_TRUE(s.done.Pop(d));
  // Exactly 2 also shows that the datagrams left over from the first activation did not turn up
  // after reopening.
  EXPECT_EQ(s.calls, 2);
}

TEST_P(EndpointKinds, LastReleaseInsideTheCallbackIsSafe) {
  struct State {
    udptest::Inbox done;
    std::mutex m;  // the only reference changes hands between threads
    TIntf<Iv4BaseudpServer> udp;
  } s;
  Word port;
  {
    // Held through the whole setup, so a callback that comes early cannot drop the reference while
    // this thread is still using it.
    std::lock_guard lock(s.m);
    s.udp = Make(GetParam().factory);
    s.udp->SetOnRead(
        [](void* data, Cardinal, Word, const void*, Integer) {
          auto* st = static_cast<State*>(data);
          {
            std::lock_guard lock(st->m);
            st->udp = nullptr;  // the endpoint dies on its own receive thread
          }
          // Touches only the test's own state, which outlives the endpoint that was just released.
          st->done.Push(0, 0, "", 0);
        },
        &s);
    s.udp->SetActive(true);
    // Read while the reference is surely held. After the first datagram s.udp is null, so the
    // sends below use this copy.
    port = s.udp->GetPort();
  }
  udptest::Peer peer;
  peer.Send(plat::kIpv4Loopback, port, "x");
  peer.Send(plat::kIpv4Loopback, port, "y");
  Datagram d;
  ASSERT_TRUE(s.done.Pop(d));
  // The second datagram must not produce a call, because the endpoint died during the first one.
  EXPECT_FALSE(s.done.Pop(d, 100));
  std::lock_guard lock(s.m);
  EXPECT_FALSE(s.udp);
}

TEST_P(EndpointKinds, CloseWaitsForTheCallbackAndNoneRunsAfterIt) {
  struct State {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
  } s;
  auto udp = Make(GetParam().factory);
  udp->SetOnRead(
      [](void* data, Cardinal, Word, const void*, Integer) {
        auto* st = static_cast<State*>(data);
        st->inside = true;
        // Keeps the callback busy long enough that the close below is likely to land in the middle
        // of one.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Counted before inside is cleared, so a caller that sees inside false after the close
        // also sees the final count.
        st->calls++;
        st->inside = false;
      },
      &s);
  udp->SetActive(true);
  udptest::Peer peer;
  std::atomic<bool> stop{false};
  const Word port = udp->GetPort();
  // Sends roughly every 0.2 ms against a callback of 2 ms, so about ten datagrams arrive per call
  // and a backlog is waiting when the endpoint closes.
  std::thread flood([&] {
    while (!stop) {
      peer.Send(plat::kIpv4Loopback, port, "x");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (s.calls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  udp->SetActive(false);
  EXPECT_FALSE(s.inside);  // the running callback had finished
  const int after_close = s.calls;
  // The flood is still running here, so the unchanged count is tested against datagrams that keep
  // being sent to the closed port.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  flood.join();
  EXPECT_EQ(s.calls, after_close);
  // The last release joins the same way while datagrams keep coming.
  udp->SetActive(true);
  const Word port2 = udp->GetPort();
  // Twenty calls of 2 ms make about 40 ms of work, so when the release comes after two of them,
  // many datagrams are normally still queued.
  for (int i = 0; i < 20; ++i) peer.Send(plat::kIpv4Loopback, port2, "x");
  while (s.calls < after_close + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This holder has the only reference, so clearing it destroys an endpoint that is still active.
  udp = nullptr;
  EXPECT_FALSE(s.inside);
  const int after_release = s.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.calls, after_release);
}

TEST_P(EndpointKinds, FactoryGivesIndependentObjectsAndReleasesWhatTheOutputHeld) {
  Iv4BaseudpServer* p = nullptr;
  GetParam().factory(&p);
  ASSERT_NE(p, nullptr);
  // The count is not reached through the interface, so the test casts to the implementation base
  // to read it.
  auto* impl = dynamic_cast<TIntfImpl<Iv4BaseudpServer>*>(p);
  ASSERT_NE(impl, nullptr);
  // Unlike Adopt, this constructor adds a reference: one belongs to p and one to keep, which gives
  // the 2 below.
  TIntf<Iv4BaseudpServer> keep(p);  // a second reference
  EXPECT_EQ(impl->RefCount(), 2);
  GetParam().factory(&p);           // replaces and releases the first
  // Only the reference in keep is left, so the factory released the one that p held before
  // overwriting it.
  EXPECT_EQ(impl->RefCount(), 1);
  ASSERT_NE(p, keep.get());
  // Takes over the reference now in p, so the second object is released when the test ends.
  TIntf<Iv4BaseudpServer> second = TIntf<Iv4BaseudpServer>::Adopt(p);
  keep->SetActive(true);
  EXPECT_FALSE(second->GetActive());
  // Destroys the first object while it is active; the second must still be able to open
  // afterwards.
  keep = nullptr;
  second->SetActive(true);
  EXPECT_TRUE(second->GetActive());
}

// ---- Tv4QnUdpServer / Tv4QnUdpServerC ---------------------------------------

TEST(QnUdpServer, ActivationAndPortRules) {
  Endpoint e(&__Get_qn_udp_Server);
  e.udp->SetActive(true);
  const Word first = e.udp->GetPort();
  ASSERT_NE(first, 0);
  e.udp->SetActive(true);  // twice opens once
  EXPECT_EQ(e.udp->GetPort(), first);
  // A peer binds a port chosen by the system and closes at the end of the block, which leaves a
  // port number that was free a moment ago.
  Word next;
  {
    udptest::Peer p;
    next = p.Port();
  }
  e.udp->SetPort(next);  // stored for the next activation only
  udptest::Peer peer;
  // Sent to the old port after SetPort, to show that the open socket was not moved.
  peer.Send(plat::kIpv4Loopback, first, "old");
  Datagram d;
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "old");
  e.udp->SetActive(false);
  e.udp->SetActive(false);  // closed twice: nothing
  EXPECT_FALSE(e.udp->GetActive());
  e.udp->SetActive(true);
  ASSERT_TRUE(e.udp->GetActive());
  EXPECT_EQ(e.udp->GetPort(), next);
  peer.Send(plat::kIpv4Loopback, next, "new");
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "new");
}

TEST(QnUdpServer, BroadcastAddressIsRefusedAndLogged) {
  LogCapture log;
  auto udp = Make(&__Get_qn_udp_Server);
  udp->SetActive(true);
  udp->Send(plat::kIpv4Broadcast, 5000, "abc", 3);
  // The port in this line is the endpoint's own local port, not the destination 5000.
  const std::string expected = "Tv4QnUdpServer.Send Error IP:255.255.255.255 Port:" +
                               std::to_string(udp->GetPort()) + " Size:3 Error:" +
                               plat::Utf8ToAnsi("无效的远程主机地址!");
  EXPECT_EQ(log.Find("Tv4QnUdpServer.Send"), expected);

  auto c = Make(&__Get_qn_udp_ServerC);
  c->SetActive(true);
  c->Send(plat::kIpv4Broadcast, 5000, "abcd", 4);
  // The first endpoint's line is in the same capture. The two prefixes differ at the C before the
  // dot, so each search finds its own line.
  EXPECT_EQ(log.Find("Tv4QnUdpServerC.Send"),
            "Tv4QnUdpServerC.Send Error IP:255.255.255.255 Port:" + std::to_string(c->GetPort()) +
                " Size:4 Error:" + plat::Utf8ToAnsi("无效的远程主机地址!"));
}

TEST(QnUdpServer, ExceptionInCallbackIsLoggedAndReceivingGoesOn) {
  LogCapture log;
  struct State {
    std::atomic<int> calls{0};
    udptest::Inbox inbox;
  } s;
  for (Factory f : {&__Get_qn_udp_Server, &__Get_id_udp_Server}) {
    auto udp = Make(f);
    udp->SetOnRead(
        [](void* data, Cardinal ip, Word port, const void* buf, Integer size) {
          auto* st = static_cast<State*>(data);
          // The old count is tested, so call 0 throws and call 1 delivers. Getting the second
          // datagram shows that the receive thread survived the exception.
          if (st->calls++ % 2 == 0) throw std::runtime_error("boom");
          st->inbox.Push(ip, port, buf, size);
        },
        &s);
    udp->SetActive(true);
    udptest::Peer peer;
    peer.Send(plat::kIpv4Loopback, udp->GetPort(), "first");
    peer.Send(plat::kIpv4Loopback, udp->GetPort(), "second");
    Datagram d;
    ASSERT_TRUE(s.inbox.Pop(d));
    EXPECT_EQ(d.data, "second");
    s.calls = 0;
  }
  const std::string qn = log.Find("Tv4QnUdpServer.DoDataRead Error IP:127.0.0.1 Port:");
  // Size 5 is the length of "first", the datagram whose callback threw.
  EXPECT_NE(qn.find(" Size:5 Error:boom"), std::string::npos) << qn;
  // This kind's line is compared whole: it carries no source address or size, and it shows port 0
  // even though the datagrams were sent to the port from GetPort.
  EXPECT_EQ(log.Find("Tv4idudpServer.doudpRead"), "Tv4idudpServer.doudpRead Error Port:0 Error:boom");
}

TEST(QnUdpServer, ReactivationReappliesTheVariantsBuffers) {
  for (Factory f : {&__Get_qn_udp_Server, &__Get_qn_udp_ServerC}) {
    Iv4BaseudpServer* p = nullptr;
    f(&p);
    TIntf<Iv4BaseudpServer> udp = TIntf<Iv4BaseudpServer>::Adopt(p);
    // The cast needs a kind built on this base, which is why only the two Qn factories are in the
    // loop. The reference stays usable across closing and reopening because udp keeps the object
    // alive.
    auto& sock = static_cast<Tv4QnUdpServerBase*>(p)->Socket();
    EXPECT_EQ(sock.GetRecvBufSize(), 8192);  // recorded default before the first activation
    udp->SetActive(true);
    // The sizes depend on the variant: 524288 for the first and 49152 for the C one, and each
    // applies to both directions.
    const int expected = f == &__Get_qn_udp_Server ? 524288 : 49152;
    EXPECT_EQ(sock.GetSendBufSize(), expected);
    EXPECT_EQ(sock.GetRecvBufSize(), expected);
    udp->SetActive(false);
    // Reopening creates a new system socket, which does not inherit buffer sizes from the closed
    // one, so they have to be applied again.
    udp->SetActive(true);
    EXPECT_EQ(sock.GetRecvBufSize(), expected);
  }
}

// ---- Tv4idudpServer ---------------------------------------------------------

TEST(IdUdpServer, PortRulesAndSendGuards) {
  LogCapture log;
  Word free_port;
  {
    udptest::Peer p;
    free_port = p.Port();
  }
  Endpoint e(&__Get_id_udp_Server);
  EXPECT_EQ(e.udp->GetPort(), 0);
  EXPECT_FALSE(e.udp->GetActive());
  e.udp->SetPort(free_port);
  e.udp->SetActive(true);
  ASSERT_TRUE(e.udp->GetActive());
  EXPECT_EQ(e.udp->GetPort(), free_port);
  // The value is the same as before and the endpoint still closes, unlike the Qn server above,
  // where a new port is only stored and the socket stays open.
  e.udp->SetPort(free_port);  // on an active endpoint: closes it
  EXPECT_FALSE(e.udp->GetActive());
  e.udp->SetActive(true);
  ASSERT_TRUE(e.udp->GetActive());

  udptest::Peer peer;
  // A zero address or a zero port makes Send return without sending or logging. The valid send
  // that follows must therefore be the first thing the peer receives.
  e.udp->Send(0, peer.Port(), "ip0", 3);
  e.udp->Send(plat::kIpv4Loopback, 0, "port0", 5);
  e.udp->Send(plat::kIpv4Loopback, peer.Port(), "ok", 2);
  Datagram d;
  ASSERT_TRUE(peer.Receive(d));
  EXPECT_EQ(d.data, "ok");
  EXPECT_EQ(d.port, free_port);
  EXPECT_FALSE(peer.Receive(d, 50));
  EXPECT_TRUE(log.Lines().empty());
}

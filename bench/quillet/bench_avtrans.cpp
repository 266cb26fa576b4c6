// Fan-out of the audio/video relay against a bare sendmmsg loop.
//
// Both sides deliver the same work: kPackets data packets, each to
// kReceivers loopback sockets. The relay is fed the packets by a plain
// socket and fans them out on its receive thread; the anchor sends the
// same datagrams itself, one sendmmsg call of kReceivers messages per
// packet. Each round is timed until the last receiver holds the last
// packet; the receivers are emptied between rounds, outside the timing.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net.h"
#include "umedlPackMng.h"
#include "umedlTransServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReceivers = 32;
constexpr int kPackets = 128;
constexpr int kFrame = 600;
constexpr Cardinal kSender = 100;

std::string Packet(Cardinal seq) {
  medl::TmedlTransHeader h;
  h.Seq = seq;
  h.UserID = kSender;
  h.FrameKind = 2;
  h.Size = kFrame;
  std::string frame(kFrame, 'v');
  std::string out(kFrame + medl::kOverhead, '\0');
  medl::WriteData(reinterpret_cast<Byte*>(out.data()), h, frame.data());
  return out;
}

struct Receivers {
  std::vector<plat::UdpSocket> socks;
  std::vector<char> buf = std::vector<char>(2048);
  Receivers() {
    socks.resize(kReceivers);
    for (auto& s : socks)
      if (s.Open({.bind_ip = plat::kIpv4Loopback, .receive_buffer = 1 << 20}) != 0) std::abort();
    const int on = 1;
    if (setsockopt(socks.back().Handle(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) std::abort();
  }
  // Empties every socket.
  void Drain() {
    for (auto& s : socks)
      while (s.Receive(buf.data(), buf.size()).status == plat::UdpReceive::Status::kData) {
      }
  }
  // Waits until the last socket has received n datagrams and returns the
  // kernel's arrival time of the last one, so the waiting thread's own
  // scheduling delays stay out of the measurement. It looks every 0.5 ms
  // rather than sleeping in poll: a waiter on the socket would cost every
  // send to it a wake-up, which is the benchmark's own doing.
  double WaitTail(int n) {
    plat::UdpSocket& s = socks.back();
    const auto give_up = Clock::now() + std::chrono::seconds(2);
    double last = 0;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    while (n > 0) {
      iovec iov{buf.data(), buf.size()};
      msghdr m{};
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      if (recvmsg(s.Handle(), &m, MSG_DONTWAIT) >= 0) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
          if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            last = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
          }
        --n;
        continue;
      }
      if (Clock::now() > give_up) std::abort();  // lost: the numbers would mean nothing
      const timespec pause{0, 500000};
      nanosleep(&pause, nullptr);
    }
    if (last == 0) std::abort();
    return last;
  }
};

double g_ours = 0, g_anchor = 0;

// Wall-clock seconds, the clock of the kernel's receive time stamps.
double RealNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Every iteration runs one round through the relay and one round of the
// anchor, so load changes on a shared machine hit both alike.
void BM_FanOut(benchmark::State& state) {
  ImedlTrans_Server* p = nullptr;
  __Get_avTrans_Server_Class(&p);
  TIntf<ImedlTrans_Server> relay = TIntf<ImedlTrans_Server>::Adopt(p);
  static_cast<TmedlTrans_Server*>(relay.get())->SetStatsTarget(0, 0);  // no monitor here
  relay->Start(0, 0, 0, 0, 0, 0, {});
  relay->SetSenderUserID(kSender);
  const Word port = relay->GetPort();
  Receivers rx;
  for (int i = 0; i < kReceivers; ++i) {
    const Byte login[8] = {medl::kKindLogin, 0, 0, 0, static_cast<Byte>(i + 1), 0, 0, 0};
    (void)rx.socks[i].SendTo(plat::kIpv4Loopback, port, login, sizeof login);
  }
  auto* impl = static_cast<TmedlTrans_Server*>(relay.get());
  for (int i = 0; i < 1000 && impl->ReceiverCount() < kReceivers; ++i) usleep(1000);
  if (impl->ReceiverCount() != kReceivers) std::abort();
  plat::UdpSocket feeder, out;
  if (feeder.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  if (out.Open({.send_buffer = 1 << 20}) != 0) std::abort();

  std::vector<sockaddr_in> addrs(kReceivers);
  for (int i = 0; i < kReceivers; ++i) {
    addrs[i] = {};
    addrs[i].sin_family = AF_INET;
    addrs[i].sin_addr.s_addr = plat::kIpv4Loopback;
    addrs[i].sin_port = htons(rx.socks[i].LocalPort());
  }
  std::vector<mmsghdr> msgs(kReceivers);
  iovec iov{};
  Cardinal seq = 0;
  std::vector<std::string> packets(kPackets);
  double ours = 0, anchor = 0;

  for (auto _ : state) {
    rx.Drain();
    for (auto& pk : packets) pk = Packet(++seq);
    double t0 = RealNow();
    for (const auto& pk : packets)
      if (feeder.SendTo(plat::kIpv4Loopback, port, pk.data(), pk.size()) != 0) std::abort();
    const double t_ours = rx.WaitTail(kPackets) - t0;

    rx.Drain();
    for (auto& pk : packets) pk = Packet(++seq);
    t0 = RealNow();
    for (const auto& pk : packets) {
      iov = {const_cast<char*>(pk.data()), pk.size()};
      for (int i = 0; i < kReceivers; ++i) {
        msgs[i] = {};
        msgs[i].msg_hdr.msg_name = &addrs[i];
        msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        msgs[i].msg_hdr.msg_iov = &iov;
        msgs[i].msg_hdr.msg_iovlen = 1;
      }
      int sent = 0;
      while (sent < kReceivers) {
        const int n = sendmmsg(out.Handle(), msgs.data() + sent, static_cast<unsigned>(kReceivers - sent), 0);
        if (n <= 0) std::abort();
        sent += n;
      }
    }
    const double t_anchor = rx.WaitTail(kPackets) - t0;

    state.SetIterationTime(t_ours);
    ours += t_ours;
    anchor += t_anchor;
  }
  state.SetItemsProcessed(state.iterations() * kPackets * kReceivers);
  const double n = static_cast<double>(state.iterations());
  state.counters["anchor_us"] = anchor / n * 1e6;
  g_ours += ours;
  g_anchor += anchor;
}

BENCHMARK(BM_FanOut)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_anchor > 0) std::printf("ratio avtrans_fanout %.3f\n", g_ours / g_anchor);
  benchmark::Shutdown();
  return 0;
}

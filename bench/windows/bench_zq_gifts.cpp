// The room window's dispatch of gifts for the effect player among chat:
// 1,000 qualifying gifts (41003 of 520 of an effect gift) each followed by
// a public chat line, dispatched as the room client hands them on (one
// packet a 1 ms tick of the loop) and the loop run until the public view has
// drawn the last chat line; against the same run with 93-byte packets no
// part handles in place of the gifts. Headless windows and views on the
// manual loop and the virtual clock; the new room window's first pass (its
// first paint) is over before the clock starts.
// Then 60 s of the virtual clock, tick by tick, in which the queue starts
// one player every 15 s. Prints the longest single pass (dispatch or loop
// tick, in the run and in that minute; want below 16 ms), how many players
// the minute started, and "ratio zq_gift_dispatch <gifts / unhandled>"
// (goal: at most 1.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchTurns.h"
#include "headlessRoom.h"
#include "proc.h"
#include "text.h"
#include "uzqMng.h"
#include "room_packet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Cardinal kOwn = 10001, kGiver = 20001, kReceiver = 20002;
constexpr Cardinal kGift = 6;
constexpr int kLines = 1000;
constexpr Cardinal kEffectCount = 520;
constexpr Cardinal kUnhandled = 64000;

using roompacket::Pk;

// The room with "everybody" (the target of public chat, listed as entering
// a room lists it), the giver and the receiver, one effect gift at its id's
// slot, and the player: a program of the folder that ends at once.
class TQueueBench : public headlessroom::TRoom {
 public:
  TQueueBench() : TRoom("dunso-bench-zq-XXXXXX", headlessroom::User(kOwn, "小明")) {
    TRoomUserInfo everybody;
    everybody.NickName.Set("大家");
    Users().Add(everybody);
    Users().Add(headlessroom::User(kGiver, "送花的人"));
    Users().Add(headlessroom::User(kReceiver, "主播"));
    TGiftInfo g;
    g.Id = static_cast<Word>(kGift);
    g.Price = 50;
    g.Name.Set("钻戒");
    g.UnitName.Set("枚");
    g.EffectFlag = 1;
    Gifts(kGift, {{kGift - 1, g}});
    dm->N_UserSet_DisableAni.Checked = false;
    std::ofstream(Folder() / "zq") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(Folder() / "zq", std::filesystem::perms::owner_all);
  }
};

// A public chat line of the giver.
std::vector<Byte> ChatLine(int i) {
  const UnicodeString text = u"<Chat><0 Class=\"TEXT\" Text=\"line " + plat::U(std::to_string(i)) + u"\"/></Chat>";
  std::vector<Byte> p(38 + 2 * text.size());
  Pk head(33001, p.size());
  p = head.U32(12, kGiver).U32(20, 0).U32(32, static_cast<Cardinal>(text.size())).b;
  p[24] = 1;
  for (std::size_t k = 0; k < text.size(); ++k) {
    p[36 + 2 * k] = static_cast<Byte>(text[k]);
    p[37 + 2 * k] = static_cast<Byte>(text[k] >> 8);
  }
  return p;
}

struct TRun {
  double Total = 0;    // microseconds until the last line is drawn
  double Longest = 0;  // the longest single pass
  std::size_t Players = 0;  // started in the minute after the run
  bool Drawn = false;        // the last line reached the view
};

TRun Run(bool Gifts) {
  TQueueBench bench;
  std::vector<std::vector<Byte>> packets;
  for (int i = 0; i < kLines; ++i) {
    if (Gifts)
      packets.push_back(
          Pk(41003, 93).U32(12, kGiver).U32(16, kReceiver).U32(20, kGift).U32(24, kEffectCount).U32(28, 1).b);
    else
      packets.push_back(Pk(kUnhandled, 93).b);
    packets.push_back(ChatLine(i));
  }
  // The new window's first pass paints it; that is no part of either run.
  TQueueBench::Tick();
  const std::size_t before = bench.Page().AppendedLog().size();
  TRun r;
  const auto start = Clock::now();
  auto pass = [&](auto&& work) {
    const auto t0 = Clock::now();
    work();
    r.Longest = std::max(r.Longest, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  };
  for (const auto& p : packets) {
    pass([&] { bench.Dispatch(p); });
    pass([] { TQueueBench::Tick(); });
  }
  const std::string last = "line " + std::to_string(kLines - 1);
  // Each appended line is looked at once.
  std::size_t seen = before;
  bool found = false;
  auto drawn = [&] {
    const auto& log = bench.Page().AppendedLog();
    for (; seen < log.size() && !found; ++seen) found = log[seen].find(last) != std::string::npos;
    return found;
  };
  for (int t = 0; t < 100000 && !drawn(); ++t) pass([] { TQueueBench::Tick(); });
  r.Total = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  r.Drawn = found;
  // A minute of the virtual clock: the queue starts one player every 15 s.
  const std::size_t started = bench.Room().DeMng().Players().size();
  for (int t = 0; t < 60000; ++t) pass([] { TQueueBench::Tick(); });
  r.Players = bench.Room().DeMng().Players().size() - started;
  for (int pid : bench.Room().DeMng().Players()) plat::WaitProcess(pid, 5000);
  return r;
}

std::vector<TRun> g_ours, g_anchor;

void BM_GiftsAmongChat(benchmark::State& state) {
  for (auto _ : state) {
    const TRun r = Run(true);
    if (!r.Drawn) {
      state.SkipWithError("the last chat line never reached the public view");
      break;
    }
    state.SetIterationTime(r.Total / 1e6);
    g_ours.push_back(r);
  }
}
BENCHMARK(BM_GiftsAmongChat)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_UnhandledAmongChat(benchmark::State& state) {
  for (auto _ : state) {
    const TRun r = Run(false);
    if (!r.Drawn) {
      state.SkipWithError("the last chat line never reached the public view");
      break;
    }
    state.SetIterationTime(r.Total / 1e6);
    g_anchor.push_back(r);
  }
}
BENCHMARK(BM_UnhandledAmongChat)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<TRun> v) {
  std::sort(v.begin(), v.end(), [](const TRun& a, const TRun& b) { return a.Total < b.Total; });
  return v[v.size() / 2].Total;
}

}  // namespace

int main(int argc, char** argv) {
  // The runs with gifts and those without take turns, so that a load that
  // comes and goes on a shared machine falls on both alike.
  std::vector<char*> args;
  benchturns::TakeTurns(argc, argv, args);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  if (!g_ours.empty() && !g_anchor.empty()) {
    double longest = 0, anchorLongest = 0;
    for (const TRun& r : g_ours) longest = std::max(longest, r.Longest);
    for (const TRun& r : g_anchor) anchorLongest = std::max(anchorLongest, r.Longest);
    std::printf("zq_gifts: %d gifts of %u among %d chat lines: %.1f ms until the last line (unhandled packets "
                "instead: %.1f ms); longest single pass %.2f ms (want below 16; unhandled packets: %.2f ms); "
                "players started in 60 s: %zu (one every 15 s)\n",
                kLines, kEffectCount, kLines, Median(g_ours) / 1000, Median(g_anchor) / 1000, longest / 1000,
                anchorLongest / 1000, g_ours.back().Players);
    std::printf("ratio zq_gift_dispatch %.3f\n", Median(g_ours) / Median(g_anchor));
  }
  return 0;
}

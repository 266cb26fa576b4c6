// The gift show queue: 100 gifts of 99 queued at once in a room whose step is
// ten pictures a line, then shown tick by tick as the view's 30 ms timer
// does (one line of one gift per tick, 1,000 ticks), with headless windows
// and views on the manual loop. The anchor hands the very same lines (the
// HTML the view produced, taken from the view's page with its file
// addresses turned back into "{APPDIR}" references, as the view hands them
// on) to the public view's AddContent, one a tick. Each tick is timed with the loop pass that gives
// the line to the page; the mean per tick is printed in microseconds beside
// the 30 ms tick, and "ratio gift_show_tick <ours / AddContent>" (goal: at
// most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "headlessRoom.h"
#include "path.h"
#include "text.h"
#include "uGiftShowMng.h"
#include "room_packet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Cardinal kOwn = 10001, kGiver = 20001, kReceiver = 20002;
constexpr Cardinal kGift = 5;
constexpr int kGifts = 100, kCount = 99;
constexpr Byte kStepTen = 1;
constexpr double kTickUs = 30000;

using roompacket::Pk;

// The room with the giver and the receiver, one gift at ten pictures a line.
class TGiftBench : public headlessroom::TRoom {
 public:
  TGiftBench() : TRoom("dunso-bench-gifts-XXXXXX", headlessroom::User(kOwn, "小明")) {
    Users().Add(headlessroom::User(kGiver, "送花的人"));
    Users().Add(headlessroom::User(kReceiver, "主播"));
    TGiftInfo g;
    g.Id = static_cast<Word>(kGift);
    g.Name.Set("玫瑰");
    g.UnitName.Set("朵");
    Gifts(1, {{0, g}});
    Session().CurRoom[TGiftShowMng::kStepAt] = kStepTen;
  }
  // The queue filled; the timer is left off, the ticks are run by hand.
  void Fill() {
    for (int i = 0; i < kGifts; ++i)
      Dispatch(Pk(41003, 93).U32(12, kGiver).U32(16, kReceiver).U32(20, kGift).U32(24, kCount).U32(28, kCount).b);
    View().GiftShowTimer().SetEnabled(false);
  }
};

// The lines the view produced (each page append is one line), without the
// wrapper the view puts round every append; the anchor's input.
std::vector<UnicodeString> g_lines;
std::vector<double> g_ours, g_anchor;  // microseconds per tick, per repetition

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_GiftShowTicks(benchmark::State& state) {
  TGiftBench bench;
  for (auto _ : state) {
    bench.Fill();
    const std::size_t before = bench.Page().AppendedLog().size();
    double total = 0;
    int ticks = 0;
    while (bench.View().GiftShow().Count() > 0) {
      const auto t0 = Clock::now();
      bench.View().OnGiftShowTimer();
      TGiftBench::Tick();
      total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      ++ticks;
    }
    const auto& log = bench.Page().AppendedLog();
    if (ticks != kGifts * 10 || log.size() - before != static_cast<std::size_t>(ticks)) {
      state.SkipWithError("not one line a tick");
      break;
    }
    if (g_lines.empty()) {
      const std::string files = "file://" + plat::ResolvePath(bench.Folder().string()) + "/";
      for (std::size_t i = before; i < log.size(); ++i) {
        std::string l = log[i].substr(5, log[i].size() - 11);  // "<div>" ... "</div>"
        for (std::size_t at = l.find(files); at != std::string::npos; at = l.find(files, at))
          l.replace(at, files.size(), "{APPDIR}/");
        g_lines.push_back(plat::FromUtf8(l));
      }
    }
    state.SetIterationTime(total / 1e6);
    g_ours.push_back(total / ticks);
  }
}
BENCHMARK(BM_GiftShowTicks)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_AddContentTicks(benchmark::State& state) {
  if (g_lines.empty()) {
    state.SkipWithError("no lines of the view to hand on");
    return;
  }
  TGiftBench bench;
  for (auto _ : state) {
    const std::size_t before = bench.Page().AppendedLog().size();
    double total = 0;
    for (const UnicodeString& l : g_lines) {
      const auto t0 = Clock::now();
      bench.Pub().AddContent(l);
      TGiftBench::Tick();
      total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    if (bench.Page().AppendedLog().size() - before != g_lines.size()) {
      state.SkipWithError("not one line a tick");
      break;
    }
    state.SetIterationTime(total / 1e6);
    g_anchor.push_back(total / static_cast<double>(g_lines.size()));
  }
}
BENCHMARK(BM_AddContentTicks)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  if (!g_ours.empty() && !g_anchor.empty()) {
    const double ours = Median(g_ours), anchor = Median(g_anchor);
    std::printf("gift_show: %d gifts of %d at ten a line, %zu ticks: %.1f us per tick (AddContent of the same line "
                "%.1f us) beside the %.0f us tick\n",
                kGifts, kCount, g_lines.size(), ours, anchor, kTickUs);
    std::printf("ratio gift_show_tick %.3f\n", ours / anchor);
  }
  return 0;
}

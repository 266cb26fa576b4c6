// The three exports of libyuvcast against libyuv and swscale doing the same
// work at three picture sizes. Ends with one line per comparison:
// "ratio <name> <our time / anchor time>"; the "-avx2" lines time the AVX2
// kernels alone, as on processors without AVX-512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include "yuvcast.h"
#include "yuvcast_kernels.h"

namespace {

// Times each conversion by filling a Pictures with noise and then running one implementation over
// it in the measured loop. main registers every operation at every size with four implementations,
// and the position of a function in its table row decides which label it gets. The strings built
// by Name tie the halves together: they are the registered names, the keys under which Collector
// stores minima, and the keys used to look them up for the ratios. The lookups therefore have to
// come after the run. All widths and heights are even, which the halved chroma strides and the
// plane offsets rely on.
struct Size {
  int w, h;
};
const Size kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}};

struct Pictures {
  // The output buffers take their sizes from i420 and bgr, so those two must stay declared before
  // them: members are initialised in declaration order. At 320x240, i420 holds 115,200 bytes and
  // bgr 230,400.
  Pictures(int w, int h)
      : w(w),
        h(h),
        i420(w * h * 3 / 2),
        bgr(3 * w * h),
        out_i420(i420.size()),
        out_bgr(bgr.size()) {
    // The fixed seed gives every implementation the same input bytes at a given size, so their
    // times can be compared.
    std::mt19937 rng(1);
    for (auto& b : i420) b = static_cast<uint8_t>(rng());
    for (auto& b : bgr) b = static_cast<uint8_t>(rng());
  }
  const uint8_t* y() const { return i420.data(); }
  const uint8_t* u() const { return i420.data() + w * h; }
  // The V plane follows the Y plane and a quarter-size U plane: at 320x240 that is 76,800 + 19,200
  // = 96,000 bytes in.
  const uint8_t* v() const { return i420.data() + w * h * 5 / 4; }
  int w, h;
  std::vector<uint8_t> i420, bgr, out_i420, out_bgr;
};

// Items are pixels, not bytes: one pass at 320x240 counts 76,800.
void SetBytes(benchmark::State& st, const Pictures& p) {
  st.SetItemsProcessed(st.iterations() * int64_t{p.w} * p.h);
}

// The AVX2 kernels on their own, for processors without the AVX-512 ones
// that the exports pick here when they can.
const yuvcast::KernelSet* Avx2() { return yuvcast::KernelAt(yuvcast::kAvx2); }

// --- I420 -> bottom-up BGR -------------------------------------------------

void ToBgrOurs(benchmark::State& st, Size s) {
  // Built before the loop so that allocating and filling the buffers is not timed.
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    i420_rgb24(p.i420.data(), p.out_bgr.data(), s.w, s.h);
    // Makes the compiler treat the output as read, so the writes cannot be optimised away.
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToBgrAvx2(benchmark::State& st, Size s) {
  // A skipped benchmark leaves no minimum in Collector, so its ratio line is left out too.
  if (Avx2() == nullptr) return st.SkipWithError("no AVX2");
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    yuvcast::I420ToBgr(*Avx2(), p.i420.data(), p.out_bgr.data(), s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToBgrLibyuv(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    // The negative height makes libyuv write the rows in reverse, giving the same bottom-up
    // picture. Its RGB24 is stored as B, G, R in memory.
    libyuv::I420ToRGB24(p.y(), s.w, p.u(), s.w / 2, p.v(), s.w / 2, p.out_bgr.data(), 3 * s.w, s.w,
                        -s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToBgrSwscale(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  // Source and destination have the same size, so no scaling takes place. The context is made
  // once, outside the timed loop.
  SwsContext* ctx = sws_getContext(s.w, s.h, AV_PIX_FMT_YUV420P, s.w, s.h, AV_PIX_FMT_BGR24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  const uint8_t* in[4] = {p.y(), p.u(), p.v(), nullptr};
  const int in_stride[4] = {s.w, s.w / 2, s.w / 2, 0};
  // Starts at the last row and steps backwards to get a bottom-up result: at 320x240 a row is 960
  // bytes, so the first one is written at offset 229,440.
  uint8_t* out[4] = {p.out_bgr.data() + 3 * s.w * (s.h - 1), nullptr, nullptr, nullptr};
  const int out_stride[4] = {-3 * s.w, 0, 0, 0};
  for (auto _ : st) {
    sws_scale(ctx, in, in_stride, 0, s.h, out, out_stride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  SetBytes(st, p);
}

// --- top-down BGR -> I420 --------------------------------------------------

void ToI420Ours(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    rgb24_i420(p.bgr.data(), p.out_i420.data(), s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToI420Avx2(benchmark::State& st, Size s) {
  if (Avx2() == nullptr) return st.SkipWithError("no AVX2");
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    yuvcast::BgrToI420(*Avx2(), p.bgr.data(), p.out_i420.data(), s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToI420Libyuv(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  uint8_t* y = p.out_i420.data();
  for (auto _ : st) {
    // The destination planes are laid out as in Pictures: U after w * h bytes, V after w * h * 5 /
    // 4.
    libyuv::RGB24ToI420(p.bgr.data(), 3 * s.w, y, s.w, y + s.w * s.h, s.w / 2,
                        y + s.w * s.h * 5 / 4, s.w / 2, s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void ToI420Swscale(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  SwsContext* ctx = sws_getContext(s.w, s.h, AV_PIX_FMT_BGR24, s.w, s.h, AV_PIX_FMT_YUV420P,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  const uint8_t* in[4] = {p.bgr.data(), nullptr, nullptr, nullptr};
  const int in_stride[4] = {3 * s.w, 0, 0, 0};
  uint8_t* y = p.out_i420.data();
  uint8_t* out[4] = {y, y + s.w * s.h, y + s.w * s.h * 5 / 4, nullptr};
  const int out_stride[4] = {s.w, s.w / 2, s.w / 2, 0};
  for (auto _ : st) {
    sws_scale(ctx, in, in_stride, 0, s.h, out, out_stride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  SetBytes(st, p);
}

// --- vertical flip -----------------------------------------------------------
// Neither anchor flips in place: both copy into a second buffer through a
// negative stride, which is their way of turning a picture upside down.

void MirrorOurs(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    // Works in place, so each iteration turns over the result of the one before; the amount of
    // work stays the same.
    rgb_mirror(p.bgr.data(), s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void MirrorAvx2(benchmark::State& st, Size s) {
  if (Avx2() == nullptr) return st.SkipWithError("no AVX2");
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    yuvcast::MirrorBgr(*Avx2(), p.bgr.data(), s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void MirrorLibyuv(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  for (auto _ : st) {
    // CopyPlane counts its width in bytes, hence 3 * s.w for a row of BGR pixels.
    libyuv::CopyPlane(p.bgr.data(), 3 * s.w, p.out_bgr.data(), 3 * s.w, 3 * s.w, -s.h);
    benchmark::ClobberMemory();
  }
  SetBytes(st, p);
}

void MirrorSwscale(benchmark::State& st, Size s) {
  Pictures p(s.w, s.h);
  SwsContext* ctx = sws_getContext(s.w, s.h, AV_PIX_FMT_BGR24, s.w, s.h, AV_PIX_FMT_BGR24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  // Here the source is walked from its last row upwards and the destination from its first row
  // down.
  const uint8_t* in[4] = {p.bgr.data() + 3 * s.w * (s.h - 1), nullptr, nullptr, nullptr};
  const int in_stride[4] = {-3 * s.w, 0, 0, 0};
  uint8_t* out[4] = {p.out_bgr.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {3 * s.w, 0, 0, 0};
  for (auto _ : st) {
    sws_scale(ctx, in, in_stride, 0, s.h, out, out_stride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  SetBytes(st, p);
}

// Keeps the fastest repetition of each benchmark so the ratios can be
// printed last; the minimum is the least disturbed by other work on the
// machine.
class Collector : public benchmark::ConsoleReporter {
 public:
  // The key is function_name alone, because the full run name also carries suffixes for the
  // minimum time and the repetitions, which Name does not produce. The base call keeps the normal
  // console table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a name with no recorded minimum, for instance one excluded by a filter; the caller
  // must check before dividing.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

// For example "i420_rgb24/640x480/libyuv".
std::string Name(const char* op, Size s, const char* who) {
  return std::string(op) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + "/" + who;
}

}  // namespace

int main(int argc, char** argv) {
  struct Op {
    const char* name;
    // Indexed in step with who below: exports, AVX2 kernels, libyuv, swscale. Reordering one
    // without the other would mislabel the results, and the index pairs used for the ratios depend
    // on the same order.
    void (*fn[4])(benchmark::State&, Size);
  };
  const Op ops[] = {
      {"i420_rgb24", {ToBgrOurs, ToBgrAvx2, ToBgrLibyuv, ToBgrSwscale}},
      {"rgb24_i420", {ToI420Ours, ToI420Avx2, ToI420Libyuv, ToI420Swscale}},
      {"rgb_mirror", {MirrorOurs, MirrorAvx2, MirrorLibyuv, MirrorSwscale}},
  };
  const char* who[4] = {"yuvcast", "yuvcast-avx2", "libyuv", "swscale"};
  // The "min" statistic is registered by hand under the name that Collector looks for. With only
  // aggregates reported, the seven single repetitions stay out of the output.
  for (const Op& op : ops)
    for (Size s : kSizes)
      for (int i = 0; i < 4; ++i)
        benchmark::RegisterBenchmark(Name(op.name, s, who[i]).c_str(), op.fn[i], s)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.05)
            ->Repetitions(7)
            ->ComputeStatistics(
                "min",
                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ReportAggregatesOnly(true);

  benchmark::Initialize(&argc, argv);
  std::printf("yuvcast kernel: %s\n", yuvcast::KernelAt(yuvcast::SelectedKernel())->name);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // Exports against both anchors, then the AVX2 kernels against libyuv.
  const std::pair<int, int> pairs[] = {{0, 2}, {0, 3}, {1, 2}};
  for (const auto& [mine, anchor] : pairs)
    for (const Op& op : ops)
      for (Size s : kSizes) {
        const double ours = collector.Time(Name(op.name, s, who[mine]));
        const double theirs = collector.Time(Name(op.name, s, who[anchor]));
        // Both times share one unit, so it cancels: 50 against 100 microseconds prints 0.500, and
        // below 1 means faster than the anchor.
        if (ours > 0 && theirs > 0)
          std::printf("ratio %s%s/%dx%d/%s %.3f\n", op.name, mine == 1 ? "-avx2" : "", s.w, s.h,
                      who[anchor], ours / theirs);
      }
  benchmark::Shutdown();
  return 0;
}

// A 640x480 camera frame to bottom-up 24-bit BGR, as the capture does it
// for every frame: YUYV through yuvcast's kernels against libyuv
// (YUY2ToARGB, then ARGBToRGB24 with a negative height), and MJPEG through
// our decoder against TurboJPEG's tjDecompress2 (TJPF_BGR,
// TJFLAG_BOTTOMUP). Prints each per-frame time beside the 33 ms a frame
// lasts at 30 frames a second, then "ratio <name> <ours / anchor>".
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "mjpegdecode.h"
#include "v4RatioReporter.h"
#include "yuvcast_kernels.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr double kFrameMs = 1000.0 / 30;

std::vector<std::uint8_t> CameraYuyv() {
  // Smooth picture with noise, as a sensor gives it.
  std::vector<std::uint8_t> f(2 * kW * kH);
  std::mt19937 rng(5);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; x += 2) {
      std::uint8_t* p = f.data() + 2 * (y * kW + x);
      p[0] = static_cast<std::uint8_t>(40 + (x + y) / 8 + rng() % 8);
      p[1] = static_cast<std::uint8_t>(100 + x / 16);
      p[2] = static_cast<std::uint8_t>(40 + (x + y) / 8 + rng() % 8);
      p[3] = static_cast<std::uint8_t>(150 - y / 8);
    }
  return f;
}

void YuyvOurs(benchmark::State& st) {
  const auto in = CameraYuyv();
  std::vector<std::uint8_t> out(3 * kW * kH);
  const yuvcast::KernelSet& k = *yuvcast::KernelAt(yuvcast::SelectedKernel());
  for (auto _ : st) {
    yuvcast::YuyvToBgr(k, in.data(), 2 * kW, out.data(), kW, kH);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetLabel(k.name);
}

void YuyvLibyuv(benchmark::State& st) {
  const auto in = CameraYuyv();
  std::vector<std::uint8_t> argb(4 * kW * kH), out(3 * kW * kH);
  for (auto _ : st) {
    libyuv::YUY2ToARGB(in.data(), 2 * kW, argb.data(), 4 * kW, kW, kH);
    libyuv::ARGBToRGB24(argb.data(), 4 * kW, out.data(), 3 * kW, kW, -kH);
    benchmark::DoNotOptimize(out.data());
  }
}

std::vector<std::uint8_t> CameraJpeg() {
  // 4:2:2 at quality 80 without Huffman tables, as webcams send it.
  std::vector<std::uint8_t> bgr(3 * kW * kH);
  const auto yuyv = CameraYuyv();
  yuvcast::YuyvToBgr(*yuvcast::KernelAt(yuvcast::kGeneric), yuyv.data(), 2 * kW, bgr.data(), kW, kH);
  return jpegtest::StripHuffmanTables(jpegtest::Encode(bgr, kW, kH, 80));
}

void MjpegOurs(benchmark::State& st) {
  const auto jpeg = CameraJpeg();
  std::vector<std::uint8_t> out(3 * kW * kH);
  plat::MjpegDecoder d;
  for (auto _ : st) {
    if (!d.Decode(jpeg.data(), jpeg.size(), kW, kH, out.data())) st.SkipWithError(d.Error().c_str());
    benchmark::DoNotOptimize(out.data());
  }
}

void MjpegTurbo(benchmark::State& st) {
  const auto jpeg = CameraJpeg();
  std::vector<std::uint8_t> out(3 * kW * kH);
  tjhandle tj = tjInitDecompress();
  for (auto _ : st) {
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), kW, 3 * kW, kH, TJPF_BGR,
                      TJFLAG_BOTTOMUP) != 0)
      st.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
}

BENCHMARK(YuyvOurs);
BENCHMARK(YuyvLibyuv);
BENCHMARK(MjpegOurs);
BENCHMARK(MjpegTurbo);

// Remembers the per-frame times to print them beside the frame period.
class TFrameReporter : public TRatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    TRatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median"))
        ms_[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e6;  // ns per frame
  }
  void PrintFrames() const {
    for (const auto& [name, ms] : ms_)
      std::printf("frame %s %.3f ms of %.1f ms (%.1f%%)\n", name.c_str(), ms, kFrameMs, 100 * ms / kFrameMs);
  }

 private:
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char reps[] = "--benchmark_repetitions=3";
  static char aggr[] = "--benchmark_report_aggregates_only=true";
  args.push_back(reps);
  args.push_back(aggr);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  TFrameReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::fflush(stdout);
  rep.PrintFrames();
  rep.PrintRatios({{"capture_yuyv_640x480", {"YuyvOurs", "YuyvLibyuv"}},
                   {"capture_mjpeg_640x480", {"MjpegOurs", "MjpegTurbo"}}});
  return 0;
}

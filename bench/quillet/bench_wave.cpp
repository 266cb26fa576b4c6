// The equaliser and the volume scaling of the wave devices, each against a
// bare loop doing the same arithmetic:
// - TAudioEQ.Write of 10 ms blocks of 48 kHz stereo through 10 active bands
//   (16-bit in and out, the callback called) against the same 10 float
//   biquads run sample by sample over float data;
// - the volume scaling of a full packet (10,230 bytes) against a plain loop
//   of 64-bit products saturated to 16 bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "uv4AudioEQ.h"
#include "uv4WavePcm.h"
#include "v4RatioReporter.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate / 100;  // 10 ms
constexpr int kBlocks = 100;          // one second per iteration

float Gain(int band) { return band % 2 ? 6.0f : -4.5f; }

std::vector<std::int16_t> Noise(std::size_t n) {
  std::vector<std::int16_t> s(n);
  std::uint32_t x = 1;
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    v = std::int16_t(std::int32_t(x >> 16) / 4);  // leaves room for the gains
  }
  return s;
}

void OnData(void* sum, const void* buf, Cardinal len) {
  *static_cast<std::uint32_t*>(sum) += static_cast<const std::uint8_t*>(buf)[len / 2] + len;
}

void BM_EqWrite(benchmark::State& state) {
  TIntf<TAudioEQ> eq(new TAudioEQ);
  std::uint32_t sum = 0;
  eq->SetOnData(&OnData, &sum);
  eq->SetFormat(kRate, 2);
  for (int k = 0; k < 10; ++k) eq->SetBandGain(k, Gain(k));
  eq->Open();
  const auto pcm = Noise(std::size_t(kFrames) * 2 * kBlocks);
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) eq->Write(pcm.data() + std::size_t(b) * kFrames * 2, kFrames * 4);
    benchmark::DoNotOptimize(sum);
  }
}

// The anchor: the same ten biquads, transposed direct form II, over float
// data, both channels in one pass.
void BM_BareBiquads(benchmark::State& state) {
  TAudioEQ::Biquad q[10];
  for (int k = 0; k < 10; ++k) q[k] = TAudioEQ::Design(31.25 * std::ldexp(1.0, k), Gain(k), 1.0, kRate);
  const auto pcm = Noise(std::size_t(kFrames) * 2 * kBlocks);
  std::vector<float> w(pcm.begin(), pcm.end());
  float z[10][2][2] = {};
  for (auto _ : state) {
    for (std::size_t i = 0; i < w.size(); i += 2) {
      float l = w[i], r = w[i + 1];
      for (int b = 0; b < 10; ++b) {
        float y = q[b].b0 * l + z[b][0][0];
        z[b][0][0] = q[b].b1 * l - q[b].a1 * y + z[b][0][1];
        z[b][0][1] = q[b].b2 * l - q[b].a2 * y;
        l = y;
        y = q[b].b0 * r + z[b][1][0];
        z[b][1][0] = q[b].b1 * r - q[b].a1 * y + z[b][1][1];
        z[b][1][1] = q[b].b2 * r - q[b].a2 * y;
        r = y;
      }
      w[i] = l;
      w[i + 1] = r;
    }
    benchmark::DoNotOptimize(w.data());
    // Start each pass from the same input, as the equaliser does.
    std::copy(pcm.begin(), pcm.end(), w.begin());
  }
}

constexpr std::size_t kPacket = 10230;

void BM_ScaleVolume(benchmark::State& state) {
  const auto src = Noise(kPacket / 2);
  std::vector<std::uint8_t> buf(kPacket);
  const Word volume = Word(state.range(0));
  for (auto _ : state) {
    std::memcpy(buf.data(), src.data(), kPacket);
    quillet::wave::ScaleVolume(buf.data(), buf.size(), volume);
    benchmark::DoNotOptimize(buf.data());
  }
}

// The anchor: every sample times the factor in 64 bits, shifted, saturated.
void BM_PlainSaturate(benchmark::State& state) {
  const auto src = Noise(kPacket / 2);
  std::vector<std::int16_t> buf(kPacket / 2);
  const std::int64_t f = state.range(0) * 16384 / 100;
  for (auto _ : state) {
    std::memcpy(buf.data(), src.data(), kPacket);
    for (auto& s : buf) s = std::int16_t(std::clamp<std::int64_t>((s * f) >> 14, -32768, 32767));
    benchmark::DoNotOptimize(buf.data());
  }
}

BENCHMARK(BM_EqWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBiquads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleVolume)->Arg(50)->Arg(1000);
BENCHMARK(BM_PlainSaturate)->Arg(50)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"audioeq_10band_48k_stereo", {"BM_EqWrite", "BM_BareBiquads"}},
                        {"wave_volume_50", {"BM_ScaleVolume/50", "BM_PlainSaturate/50"}},
                        {"wave_volume_1000", {"BM_ScaleVolume/1000", "BM_PlainSaturate/1000"}}});
}

// The scene's sounds through SDL's disk audio driver: two looping waves
// play mixed, and stopping all of the scene's sounds silences both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "clock.h"
#include "loop.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "wave_util.h"
#include "lsan_fonts.h"  // a scene lays out text with pango

using namespace testwave;

namespace {

constexpr int kRate = 44100;
// The disk driver writes as fast as it is let; a loaded machine may hold
// its thread back for seconds.
constexpr int kWait = 20000;

// Samples of the output from sample `from` on (stereo, left and right
// alike). The driver writes far faster than real time, so the file is read
// only from where the last look ended.
Pcm OutputFrom(const DiskAudio& audio, std::size_t from) {
  std::ifstream f(audio.Path("out.raw"), std::ios::binary);
  f.seekg(std::streamoff(from * 2));
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Pcm s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

TEST(SceneSound, StopAllSilencesEveryLoopingSound) {
  DiskAudio audio("vgscenesnd");
  const std::string low = audio.Path("low.wav"), high = audio.Path("high.wav");
  WriteFile(low, Constant16(kRate, kRate / 20, 1000));
  WriteFile(high, Constant16(kRate, kRate / 20, 3000));
  plat::SelectLoop(plat::LoopBackend::Manual);
  vgRegisterSceneClasses();
  TvgScene scene(nullptr);
  scene.PlaySoundNow(low, 0, true);
  scene.PlaySoundNow(high, 0, true);
  // Both loops are heard together.
  std::size_t seen = 0, mixed = 0;
  ASSERT_TRUE(WaitFor([&] {
    const Pcm more = OutputFrom(audio, seen);
    seen += more.size();
    mixed += std::size_t(std::count(more.begin(), more.end(), std::int16_t(4000)));
    return mixed > 2 * kRate / 10;
  }, kWait)) << "the two loops were not mixed into the output";

  scene.Sound_StopAll();
  // Whatever was queued before the stop has played out well within a
  // quarter second; the half second after that is silence.
  const std::size_t from = seen + OutputFrom(audio, seen).size() + 2 * kRate / 4;
  Pcm tail;
  ASSERT_TRUE(WaitFor([&] {
    tail = OutputFrom(audio, from);
    return tail.size() > 2 * kRate / 2;
  }, kWait)) << "the output stopped growing";
  EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](std::int16_t v) { return v == 0; }))
      << "a sound plays on after the stop";
}

}  // namespace

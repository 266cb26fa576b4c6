// The scene's sounds through SDL's disk audio driver: two looping waves
// play mixed, and stopping all of the scene's sounds silences both.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "clock.h"
#include "loop.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "wave_util.h"

using namespace testwave;

namespace {

constexpr int kRate = 44100;

// Samples of the output so far (stereo, left and right alike).
Pcm Output(const DiskAudio& audio) { return ReadRaw(audio.Path("out.raw")); }

TEST(SceneSound, StopAllSilencesEveryLoopingSound) {
  DiskAudio audio("vgscenesnd");
  const std::string low = audio.Path("low.wav"), high = audio.Path("high.wav");
  WriteFile(low, Constant16(kRate, kRate / 20, 1000));
  WriteFile(high, Constant16(kRate, kRate / 20, 3000));
  plat::SelectLoop(plat::LoopBackend::Manual);
  vgRegisterSceneClasses();
  {
    TvgScene scene(nullptr);
    scene.PlaySoundNow(low, 0, true);
    scene.PlaySoundNow(high, 0, true);
    // Both loops are heard together.
    ASSERT_TRUE(WaitFor([&] {
      const Pcm out = Output(audio);
      return std::count(out.begin(), out.end(), std::int16_t(4000)) > 2 * kRate / 10;
    })) << "the two loops were not mixed into the output";

    scene.Sound_StopAll();
    const std::size_t atStop = Output(audio).size();
    ASSERT_TRUE(WaitFor([&] { return Output(audio).size() > atStop + 2 * kRate / 2; }))
        << "the output stopped growing";
    const Pcm out = Output(audio);
    // Whatever was queued before the stop has played out well within the
    // first quarter second; the rest is silence.
    const Pcm tail(out.begin() + std::ptrdiff_t(atStop + 2 * kRate / 4), out.end());
    ASSERT_FALSE(tail.empty());
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](std::int16_t v) { return v == 0; }))
        << "a sound plays on after the stop";
  }
}

}  // namespace

// Which GIF frame shows when: delays from the load, looping, short delays
// counting 100 ms, sampled every 100 ms as the picture's timer does.
#include <gtest/gtest.h>

#include <vector>

#include "vg_v4gif.h"

namespace {

TEST(GifClock, FramesFollowTheirDelaysAndLoop) {
  const std::vector<int> delays = {100, 200, 50};  // one loop is 350 ms
  struct Case {
    std::uint64_t at;
    int frame;
  } cases[] = {{0, 0},   {99, 0},  {100, 1}, {299, 1}, {300, 2},
               {349, 2}, {350, 0}, {700, 0}, {1050, 0}, {1049, 2}};
  for (const Case& c : cases) EXPECT_EQ(vggif::FrameAt(delays, c.at), c.frame) << c.at;
  // What the 100 ms timer sees over two loops.
  std::vector<int> seen;
  for (std::uint64_t t = 0; t <= 700; t += 100) seen.push_back(vggif::FrameAt(delays, t));
  // The short frame is seen only when a sample falls inside it.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 0, 1, 1, 0}));
}

TEST(GifClock, ShortDelaysCountAHundredAndStillPicturesStay) {
  EXPECT_EQ(vggif::EffectiveDelay(0), 100);
  EXPECT_EQ(vggif::EffectiveDelay(19), 100);
  EXPECT_EQ(vggif::EffectiveDelay(20), 20);
  const std::vector<int> zero = {0, 0, 0};
  EXPECT_EQ(vggif::FrameAt(zero, 0), 0);
  EXPECT_EQ(vggif::FrameAt(zero, 150), 1);
  EXPECT_EQ(vggif::FrameAt(zero, 299), 2);
  EXPECT_EQ(vggif::FrameAt(std::vector<int>{500}, 12345), 0);
  EXPECT_EQ(vggif::FrameAt(std::vector<int>{}, 12345), 0);
  // Days of running: no overflow, still in step.
  EXPECT_EQ(vggif::FrameAt(std::vector<int>{100, 200, 50}, 350ull * 1000000 + 120), 1);
}

}  // namespace

/*
 * Finds the frame due by reducing the elapsed time to one loop and walking the delays.
 */
#include "vg_v4gif.h"

namespace vggif {

int EffectiveDelay(int delayMs) { return delayMs < 20 ? 100 : delayMs; }

int FrameAt(std::span<const int> delaysMs, std::uint64_t elapsedMs) {
  if (delaysMs.size() < 2) return 0;
  std::uint64_t total = 0;
  for (int d : delaysMs) total += static_cast<std::uint64_t>(EffectiveDelay(d));
  // Delays 0 and 50 count 100 and 50, total 150; at 270 ms t is 120, so frame 1 shows.
  std::uint64_t t = elapsedMs % total;
  for (std::size_t i = 0; i < delaysMs.size(); ++i) {
    const auto d = static_cast<std::uint64_t>(EffectiveDelay(delaysMs[i]));
    if (t < d) return static_cast<int>(i);
    t -= d;
  }
  return 0;  // not reached: t < total
}

}  // namespace vggif

// Animated GIF pictures: which frame shows at a moment.
//
// Frames follow their own delays from the moment the picture was loaded
// and loop; a delay under 20 ms counts 100 ms, as browsers do, so that a
// GIF written with delay 0 does not spin. The picture object samples this
// every 100 ms on its timer.
#pragma once

#include <cstdint>
#include <span>

namespace vggif {

// The delay a frame is shown for, in ms.
int EffectiveDelay(int delayMs);
// The frame showing elapsedMs after the load; 0 for no frames or one.
int FrameAt(std::span<const int> delaysMs, std::uint64_t elapsedMs);

}  // namespace vggif

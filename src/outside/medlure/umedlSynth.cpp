/*
 * Makes test pictures and sound by calculation alone. An environment variable, read anew on each
 * query, selects the synthetic devices. DrawFrame and Tone keep no state between calls: the same
 * frame or sample position and user give the same output, so the caller must advance the counters.
 */
#include "umedlSynth.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "umedlCodec.h"

namespace medl::synth {

namespace {

const char* Setting() {
  const char* v = std::getenv("DUNSO_SYNTHETIC_AV");
  return v ? v : "";
}

}  // namespace

bool SyntheticCamera() {
  const char* v = Setting();
  return !std::strcmp(v, "1") || !std::strcmp(v, "all") || !std::strcmp(v, "video");
}

bool SyntheticMicrophone() {
  const char* v = Setting();
  return !std::strcmp(v, "1") || !std::strcmp(v, "all") || !std::strcmp(v, "audio");
}

void DrawFrame(std::uint8_t* bgr, int width, int height, std::uint32_t frame,
               std::uint32_t user) {
  const int side = height / 4;
  // Moves 4 pixels a frame and wraps before the right edge: at 320x240 the side is 60 and the left
  // edge runs from 0 to 256, repeating after 65 frames. The width must exceed a quarter of the
  // height, or the divisor is not positive.
  const int sqLeft = static_cast<int>((frame * 4) % static_cast<std::uint32_t>(width - side));
  const int sqTop = height / 2 - side / 2;
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // bottom-up: row 0 is the bottom line
    std::uint8_t* p = bgr + static_cast<std::size_t>(row) * width * 3;
    for (int x = 0; x < width; ++x, p += 3) {
      if (y < 2 * kBlock && x < kMarkBits * kBlock) {
        const std::uint32_t value = y < kBlock ? frame : user;
        // Block 0 shows bit 19 and block 19 bit 0, so frame 5 lights blocks 17 and 19. Higher bits
        // are not drawn.
        const int bit = kMarkBits - 1 - x / kBlock;
        const std::uint8_t v = (value >> bit) & 1 ? 255 : 0;
        p[0] = p[1] = p[2] = v;
        continue;
      }
      if (x >= sqLeft && x < sqLeft + side && y >= sqTop && y < sqTop + side) {
        p[0] = 40;
        p[1] = 200;
        p[2] = static_cast<std::uint8_t>(60 + (user * 37) % 160);
        continue;
      }
      p[0] = static_cast<std::uint8_t>((x + frame * 2) & 255);
      p[1] = static_cast<std::uint8_t>((y * 255) / height);
      p[2] = static_cast<std::uint8_t>(128 + 64 * std::sin((x + y + frame * 3) * 0.02));
    }
  }
}

// Users 16 apart share a tone: 1 and 17 both get 500 Hz.
double ToneHz(std::uint32_t user) { return 400.0 + (user % 16) * 100.0; }

void Tone(std::int16_t* out, int count, std::uint64_t first, std::uint32_t user) {
  const double w = 2 * std::numbers::pi * ToneHz(user) / kAudioRate;
  // The phase comes from the absolute sample number, so blocks join without a click if each
  // `first` is the previous one plus its count.
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<std::int16_t>(std::lrint(16384.0 * std::sin(w * static_cast<double>(first + i))));
}

}  // namespace medl::synth

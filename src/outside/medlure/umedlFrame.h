// Frame blocks for the frame callbacks, and the scaling of other capture
// sizes to the one size the library sends.
#pragma once

#include <cstdint>
#include <vector>

namespace medl {

// A frame block of header and 320x240 bottom-up BGR pixels. The header is
// written byte by byte; the pixels start at Pixels().
class FrameBlock {
 public:
  FrameBlock();
  // Fills the header: running number and the sender's tick.
  void SetHeader(std::uint32_t counter, std::uint32_t tick);
  std::uint8_t* Pixels() { return buf_.data() + kHeader; }
  const std::uint8_t* Data() const { return buf_.data(); }
  int Size() const { return static_cast<int>(buf_.size()); }

  static constexpr int kHeader = 23;

 private:
  std::vector<std::uint8_t> buf_;
};

// Bilinear scaling of bottom-up BGR pictures (rows of 3 * width bytes).
void ScaleBgr(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh);

}  // namespace medl

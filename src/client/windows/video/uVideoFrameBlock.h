// The video frame block the codec hands to frame callbacks: a 23-byte
// header with the pixel byte count at offset 11 (32-bit little-endian) and,
// from offset 23, the rows of a 320x240 24-bit picture, bottom row first.
// The count is never trusted: a frame callback takes at most what the
// picture holds and what the block really carries.
#pragma once

#include <algorithm>
#include <cstdint>

#include "types.h"

namespace videoblock {

inline constexpr Integer kHeader = 23;
inline constexpr Integer kCountAt = 11;
inline constexpr Integer kWidth = 320;
inline constexpr Integer kHeight = 240;
inline constexpr Integer kPitch = kWidth * 3;
inline constexpr Integer kPixelBytes = kPitch * kHeight;  // 230,400

// The pixel bytes to copy from a block of Size bytes: min(count, 230,400,
// Size - 23); 0 for a null or short block.
inline Integer PixelBytes(const void* Block, Integer Size) {
  if (!Block || Size <= kHeader) return 0;
  const auto* b = static_cast<const std::uint8_t*>(Block) + kCountAt;
  const std::uint32_t count = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                              std::uint32_t(b[3]) << 24;
  const std::uint32_t room = static_cast<std::uint32_t>(std::min(kPixelBytes, Size - kHeader));
  return static_cast<Integer>(std::min(count, room));
}

inline const Byte* Pixels(const void* Block) { return static_cast<const Byte*>(Block) + kHeader; }

}  // namespace videoblock

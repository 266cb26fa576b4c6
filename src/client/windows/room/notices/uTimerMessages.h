// The room's timed broadcasts as the room server keeps them: a block of
// 1464 bytes (little-endian, texts in the system code page) with the count
// of entries in use and five entries of 292 bytes:
//
//   0    u32         count
//   4+292i           entry i (i = 0 .. 4):
//     0    4 bytes   0
//     4    string[20]  title (length byte, up to 20 bytes)
//     25   string[255] text, HTML (length byte, up to 255 bytes)
//     281  3 bytes   0
//     284  i32       interval, as the user typed it
//     288  4 bytes   0
//
// Reading never trusts the block: at most five entries are read whatever
// the count says, and a length byte is clamped to its field. Building cuts
// titles and texts on character boundaries and leaves every unused byte 0.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "types.h"

// One broadcast as the list windows show it: title, interval text, text.
struct TTimerMessageItem {
  UnicodeString Title;
  UnicodeString Interval;
  UnicodeString Text;
  bool operator==(const TTimerMessageItem&) const = default;
};

class TTimerMessages {
 public:
  static constexpr std::size_t kBlockSize = 1464;
  static constexpr std::size_t kEntrySize = 292;
  static constexpr std::size_t kEntries = 5;
  // This client never keeps more than four; the block has room for five.
  static constexpr std::size_t kMaxItems = 4;
  static constexpr std::size_t kTitleMax = 20;
  static constexpr std::size_t kTextMax = 255;
  static constexpr std::int32_t kDefaultInterval = 10;
  using Block = std::array<Byte, kBlockSize>;

  // The entries in use: the count, at most five.
  static std::vector<TTimerMessageItem> Read(std::span<const Byte, kBlockSize> B);
  // The block for these items (the first five at most): titles and texts in
  // the code page cut to 20 and 255 bytes, the interval text as a number (10
  // when it is none).
  static Block Build(const std::vector<TTimerMessageItem>& Items);
  // The interval the block gets for a typed text.
  static std::int32_t IntervalOf(const UnicodeString& Text);
};

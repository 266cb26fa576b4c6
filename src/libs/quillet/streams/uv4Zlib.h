// One-shot zlib streams (RFC 1950) for the function object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

// Compresses at zlib's default level unless a level (0-9) is given.
std::vector<std::uint8_t> ZlibCompress(const std::uint8_t* data, std::size_t len, int level = -1);

enum class ZInflateStatus { Ok, Corrupt, TooLarge, Truncated };

struct ZInflateResult {
  ZInflateStatus status = ZInflateStatus::Ok;
  std::vector<std::uint8_t> data;  // only valid with Ok
  [[nodiscard]] bool ok() const { return status == ZInflateStatus::Ok; }
};

// Inflates one zlib stream; output beyond max_out bytes is refused
// (TooLarge) rather than allocated. Bytes after the end of the stream are
// ignored.
[[nodiscard]] ZInflateResult ZlibInflate(const std::uint8_t* data, std::size_t len,
                                         std::size_t max_out);

const char* ZInflateStatusText(ZInflateStatus s);

}  // namespace quillet

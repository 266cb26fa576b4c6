/*
 * Compresses and inflates whole buffers with zlib in a single call each. Both functions run the
 * same kind of loop: refill the input when zlib has used it up, enlarge the output vector when it
 * is full, then call zlib again until the stream ends. Failure to set up zlib is thrown, while bad
 * input to ZlibInflate comes back as a status.
 */
#include "uv4Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace quillet {

std::vector<std::uint8_t> ZlibCompress(const std::uint8_t* data, std::size_t len, int level) {
  z_stream zs{};
  if (deflateInit(&zs, level) != Z_OK) throw std::bad_alloc();
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(std::min<std::size_t>(len, ULONG_MAX))));
  std::size_t in_left = len;
  const std::uint8_t* in = data;
  int rc;
  do {
    if (zs.avail_in == 0 && in_left) {
      // avail_in is a 32-bit count, so input beyond UINT_MAX bytes is fed in several chunks.
      const std::size_t chunk = std::min<std::size_t>(in_left, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      in_left -= chunk;
    }
    if (zs.total_out == out.size()) out.resize(out.size() * 2 + 64);
    const std::size_t done = zs.total_out;
    // Taken afresh in each round, because a resize may have moved the buffer.
    zs.next_out = out.data() + done;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - done, UINT_MAX));
    // Z_FINISH is used only once the last chunk has been handed over. Empty input gets it at once
    // and still yields a valid stream.
    rc = deflate(&zs, in_left ? Z_NO_FLUSH : Z_FINISH);
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  const std::size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(produced);
  return out;
}

ZInflateResult ZlibInflate(const std::uint8_t* data, std::size_t len, std::size_t max_out) {
  ZInflateResult r;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
  std::size_t in_left = len;
  const std::uint8_t* in = data;
  // Start from a guess and grow geometrically, never past max_out + 1 (the
  // extra byte notices an overflow).
  const std::size_t limit = max_out == SIZE_MAX ? SIZE_MAX : max_out + 1;
  std::vector<std::uint8_t>& out = r.data;
  // With len 100 and max_out 1000 the limit is 1001, so the first buffer is 1001 bytes and not
  // 4096. Output of 1000 bytes passes; the 1001st byte makes it TooLarge.
  out.resize(std::min<std::size_t>(limit, std::max<std::size_t>(len * 4, 4096)));
  std::size_t produced = 0;
  for (;;) {
    if (zs.avail_in == 0 && in_left) {
      const std::size_t chunk = std::min<std::size_t>(in_left, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      in_left -= chunk;
    }
    if (produced == out.size()) {
      if (out.size() >= limit) {
        r.status = ZInflateStatus::TooLarge;
        break;
      }
      // Doubles until that would pass limit, then goes to limit exactly; comparing with limit / 2
      // also keeps the doubling from overflowing.
      out.resize(out.size() > limit / 2 ? limit : out.size() * 2);
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT_MAX));
    const uInt room = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) {
      if (produced > max_out) r.status = ZInflateStatus::TooLarge;
      break;
    }
    if (rc == Z_MEM_ERROR) {
      inflateEnd(&zs);
      throw std::bad_alloc();
    }
    // Z_BUF_ERROR only means no progress in this round, so the loop decides below. Everything else
    // counts as corrupt, including a stream that asks for a preset dictionary.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      r.status = ZInflateStatus::Corrupt;
      break;
    }
    // No progress although there is room: the input has run out.
    if (zs.avail_out > 0 && zs.avail_in == 0 && in_left == 0) {
      r.status = ZInflateStatus::Truncated;
      break;
    }
  }
  inflateEnd(&zs);
  if (r.ok()) {
    out.resize(produced);
  } else {
    // Partial output is released, so a failed result carries no data.
    out.clear();
    out.shrink_to_fit();
  }
  return r;
}

const char* ZInflateStatusText(ZInflateStatus s) {
  switch (s) {
    case ZInflateStatus::Ok: return "ok";
    case ZInflateStatus::Corrupt: return "corrupt zlib data";
    case ZInflateStatus::TooLarge: return "inflated data over the size limit";
    case ZInflateStatus::Truncated: return "zlib data cut short";
  }
  return "?";
}

}  // namespace quillet

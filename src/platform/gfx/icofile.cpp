/*
 * Turns icon and cursor data held in memory into one picture with alpha. Both entry points check
 * the six-byte header and the directory's length, let BestEntry pick an entry whose bytes lie
 * inside the data, and hand it to DecodeEntry, which tells PNG data from a headerless bitmap.
 * DecodeDib wraps the latter as a bitmap file for DecodeBmp, then applies the mask. The byte
 * readers check no bounds, so each step relies on the size checks before it.
 */
#include "icofile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
namespace {

std::uint32_t U16(std::span<const Byte> d, std::size_t o) { return d[o] | std::uint32_t(d[o + 1]) << 8; }
std::uint32_t U32(std::span<const Byte> d, std::size_t o) { return U16(d, o) | U16(d, o + 2) << 16; }

DecodeResult Fail(std::string why) { return {false, "ico: " + std::move(why)}; }

void Put32(std::vector<Byte>& v, std::size_t o, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[o + std::size_t(i)] = Byte(x >> (8 * i));
}

// A bitmap entry: header, palette, colour rows (bottom up), then the
// 1-bit mask rows (1: transparent).
DecodeResult DecodeDib(std::span<const Byte> e, Bitmap32& out) {
  if (e.size() < 40) return Fail("entry too short");
  const std::uint32_t hdr = U32(e, 0);
  if (hdr < 40 || hdr > e.size()) return Fail("bad bitmap header");
  const auto w = static_cast<std::int32_t>(U32(e, 4));
  // The stored height counts colour and mask rows together: 64 stands for a picture 32 high, so an
  // odd value is refused.
  const auto h2 = static_cast<std::int32_t>(U32(e, 8));
  const std::uint32_t bpp = U16(e, 14);
  std::uint32_t colors = U32(e, 32);
  if (w <= 0 || w > 1024 || h2 <= 1 || h2 > 2048 || (h2 & 1)) return Fail("bad picture size");
  const std::int32_t h = h2 / 2;
  std::uint64_t palette = 0;
  if (bpp <= 8) {
    // Zero means a full palette: 16 colours, or 64 bytes, at 4 bits per pixel.
    if (colors == 0 || colors > (1u << bpp)) colors = 1u << bpp;
    palette = std::uint64_t(colors) * 4;
  }
  const std::uint64_t offBits = 14 + std::uint64_t(hdr) + palette;
  // the colour rows and the mask rows must both be there
  const std::uint64_t stride = ((std::uint64_t(w) * bpp + 31) / 32) * 4;
  // One bit per pixel, padded to four bytes: a width of 48 takes 8 bytes a row.
  const std::uint64_t maskStride = ((std::uint64_t(w) + 31) / 32) * 4;
  const std::uint64_t colourEnd = hdr + palette + stride * std::uint64_t(h);
  if (colourEnd > e.size()) return Fail("entry cut short");
  // Missing mask rows do not refuse the entry; they only rule out the mask pass below.
  const bool hasMask = colourEnd + maskStride * std::uint64_t(h) <= e.size();
  // the entry with a file header and its real height is a bitmap file
  std::vector<Byte> file(14 + e.size());
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, std::uint32_t(file.size()));
  Put32(file, 10, std::uint32_t(offBits));
  std::copy(e.begin(), e.end(), file.begin() + 14);
  // Without the halved height DecodeBmp would take the mask for further colour rows.
  Put32(file, 14 + 8, std::uint32_t(h));
  Bitmap32 pic;
  if (DecodeResult r = DecodeBmp(file, pic); !r) return r;
  bool anyAlpha = false;
  // One nonzero alpha byte makes the picture's own alpha count and the mask is ignored. At this
  // depth there is no palette, so the rows start right after the header.
  if (bpp == 32)
    for (std::int32_t row = 0; row < h && !anyAlpha; ++row)
      for (std::int32_t x = 0; x < w; ++x)
        if (e[hdr + std::size_t(row) * stride + std::size_t(x) * 4 + 3]) {
          anyAlpha = true;
          break;
        }
  if (!anyAlpha && hasMask) {
    for (std::int32_t row = 0; row < h; ++row) {
      const Byte* m = e.data() + colourEnd + std::size_t(row) * maskStride;
      std::uint32_t* o = pic.Row(h - 1 - row);
      // The leftmost pixel is the highest bit: x = 10 tests 0x20 of byte 1. Only alpha is cleared;
      // the colour stays.
      for (std::int32_t x = 0; x < w; ++x)
        if (m[x / 8] & (0x80 >> (x % 8))) o[x] &= 0x00FFFFFFu;
    }
  }
  out = std::move(pic);
  return {true, {}};
}

// The directory entry of the picture to use, or `count` when none fits:
// the largest, for icons the deepest among equals.
std::size_t BestEntry(std::span<const Byte> d, std::size_t count, bool icon) {
  std::size_t best = count;
  std::uint64_t bestArea = 0;
  std::uint32_t bestBpp = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + i * 16;
    const std::uint32_t size = U32(d, e + 8), offset = U32(d, e + 12);
    // The offset is tested first, so the subtraction cannot wrap.
    if (offset >= d.size() || size == 0 || size > d.size() - offset) continue;
    // A side of 256 does not fit in a byte and is stored as 0.
    const std::uint64_t w = d[e] ? d[e] : 256, h = d[e + 1] ? d[e + 1] : 256;
    // In a cursor these bytes hold the hot spot's y, so depth must not count there.
    const std::uint32_t bpp = icon ? U16(d, e + 6) : 0;
    if (w * h > bestArea || (w * h == bestArea && bpp > bestBpp)) best = i, bestArea = w * h, bestBpp = bpp;
  }
  return best;
}

DecodeResult DecodeEntry(std::span<const Byte> d, std::size_t e, Bitmap32& out) {
  const std::span<const Byte> entry = d.subspan(U32(d, e + 12), U32(d, e + 8));
  static constexpr Byte kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (entry.size() >= 8 && std::equal(kPng, kPng + 8, entry.begin())) return DecodePng(entry, out);
  return DecodeDib(entry, out);
}

}  // namespace

DecodeResult DecodeCur(std::span<const Byte> d, Bitmap32& out, int& hotX, int& hotY) {
  if (d.size() < 6 || U16(d, 0) != 0 || U16(d, 2) != 2) return {false, "cur: not a cursor file"};
  const std::size_t count = U16(d, 4);
  // Keeps every directory entry readable for BestEntry: 38 bytes have room for two.
  if (count == 0 || count > (d.size() - 6) / 16) return {false, "cur: bad directory"};
  const std::size_t best = BestEntry(d, count, false);
  if (best == count) return {false, "cur: no picture inside the file"};
  const std::size_t e = 6 + best * 16;
  Bitmap32 pic;
  if (DecodeResult r = DecodeEntry(d, e, pic); !r) {
    std::string why = std::move(r.Error);
    if (why.rfind("ico: ", 0) == 0) why.erase(0, 5);
    return {false, "cur: " + why};
  }
  const int x = static_cast<int>(U16(d, e + 4)), y = static_cast<int>(U16(d, e + 6));
  // Checked before any output is set, so a refused cursor leaves all three untouched.
  if (x >= pic.Width || y >= pic.Height) return {false, "cur: hot spot outside the picture"};
  out = std::move(pic);
  hotX = x;
  hotY = y;
  return {true, {}};
}

DecodeResult DecodeIco(std::span<const Byte> d, Bitmap32& out) {
  if (d.size() < 6 || U16(d, 0) != 0 || U16(d, 2) != 1) return Fail("not an icon file");
  const std::size_t count = U16(d, 4);
  if (count == 0 || count > (d.size() - 6) / 16) return Fail("bad directory");
  const std::size_t best = BestEntry(d, count, true);
  if (best == count) return Fail("no picture inside the file");
  return DecodeEntry(d, 6 + best * 16, out);
}

}  // namespace plat

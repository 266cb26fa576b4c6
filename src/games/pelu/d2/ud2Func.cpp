#include "ud2Func.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "window.h"

namespace {

// Copies src rect s into dst rect d, stretched (nearest), both clipped to
// their bitmaps first; an empty piece is skipped.
void Piece(const plat::TBitmap32& src, const plat::Rect& s, plat::TBitmap32& dst, const plat::Rect& d) {
  if (s.IsEmpty() || d.IsEmpty()) return;
  if (s.Left < 0 || s.Top < 0 || s.Right > src.Width || s.Bottom > src.Height) return;
  plat::StretchDraw(dst, dst.BoundsRect(), d, src, s,
                    plat::DrawSettings{plat::DrawMode::Opaque, 255, plat::StretchFilter::Nearest});
}

}  // namespace

void StretchFrame(const plat::TBitmap32& Source, plat::TBitmap32& Dest, int Corner) {
  if (Dest.Empty()) return;
  if (Source.Empty()) {
    Dest.Clear(0);
    return;
  }
  Dest.Clear(Source.Row(Source.Height / 2)[Source.Width / 2]);
  const int sw = Source.Width, sh = Source.Height, dw = Dest.Width, dh = Dest.Height;
  // corners no larger than either picture
  const int c = std::clamp(Corner, 0, std::min({sw, sh, dw, dh}));
  if (c == 0) return;
  Piece(Source, {0, 0, c, c}, Dest, {0, 0, c, c});
  Piece(Source, {sw - c, 0, sw, c}, Dest, {dw - c, 0, dw, c});
  Piece(Source, {0, sh - c, c, sh}, Dest, {0, dh - c, c, dh});
  Piece(Source, {sw - c, sh - c, sw, sh}, Dest, {dw - c, dh - c, dw, dh});
  Piece(Source, {c, 0, sw - c, c}, Dest, {c, 0, dw - c, c});
  Piece(Source, {c, sh - c, sw - c, sh}, Dest, {c, dh - c, dw - c, dh});
  Piece(Source, {0, c, c, sh - c}, Dest, {0, c, c, dh - c});
  Piece(Source, {sw - c, c, sw, sh - c}, Dest, {dw - c, c, dw, dh - c});
}

std::vector<plat::Rect> RegionFromBitmap(const plat::Bitmap32& Bitmap, std::uint32_t Colour, int dR, int dB, int dG) {
  const auto range = [](std::uint32_t base, int d, int shift, int& lo, int& hi) {
    lo = static_cast<int>((base >> shift) & 0xFF);
    hi = std::min(lo + std::max(d, 0), 255);
  };
  int rLo, rHi, gLo, gHi, bLo, bHi;
  range(Colour, dR, 16, rLo, rHi);
  range(Colour, dG, 8, gLo, gHi);
  range(Colour, dB, 0, bLo, bHi);
  // a pixel is keyed when each channel lies in its range (one unsigned
  // comparison per channel); a row's keys are marked first, in a loop the
  // compiler makes wide, then its runs are found with memchr
  const auto in = [](std::uint32_t v, int lo, int hi) {
    return static_cast<std::uint32_t>(static_cast<int>(v) - lo) <= static_cast<std::uint32_t>(hi - lo);
  };
  std::vector<plat::Rect> out;
  std::vector<std::uint8_t> keys(static_cast<std::size_t>(std::max(Bitmap.Width, 0)));
  for (int y = 0; y < Bitmap.Height; ++y) {
    const std::uint32_t* row = Bitmap.Row(y);
    std::uint8_t* k = keys.data();
    for (int x = 0; x < Bitmap.Width; ++x) {
      const std::uint32_t p = row[x];
      k[x] = static_cast<std::uint8_t>(in((p >> 16) & 0xFF, rLo, rHi) & in((p >> 8) & 0xFF, gLo, gHi) &
                                       in(p & 0xFF, bLo, bHi));
    }
    const std::uint8_t* const end = k + Bitmap.Width;
    const std::uint8_t* at = k;
    while (at < end) {
      const auto* shown = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
      if (!shown) break;
      const auto* next = static_cast<const std::uint8_t*>(std::memchr(shown, 1, static_cast<std::size_t>(end - shown)));
      if (!next) next = end;
      out.push_back({static_cast<int>(shown - k), y, static_cast<int>(next - k), y + 1});
      at = next;
    }
  }
  if (out.empty()) out.push_back({0, 0, 0, 0});
  return out;
}

int TaskbarHeight() { return std::max(plat::ScreenRect().Height() - plat::WorkArea().Height(), 0); }

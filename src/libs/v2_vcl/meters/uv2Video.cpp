#include "uv2Video.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "clock.h"
#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"
#include "uv2Paint.h"

namespace {

// The codec's native width: such frames are shown without scaling.
constexpr Integer kNativeWidth = 320;
// A failing scale fails for every frame of a stream: one log line per
// this many ms is enough.
constexpr Cardinal kDropLogEveryMs = 5000;

}  // namespace

VG_CLASS_BEGIN(Tv2Video, Tv2Base)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
VG_CLASS_END

Tv2Video::Tv2Video(Tv2CustMng* AMng) : Tv2Base(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Opaque);
  SetIsHitTest(false);
}

Tv2Video::~Tv2Video() = default;

void Tv2Video::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  FHasInited = false;
  if (v2LoadSkin(*this, v, fBack) != Tv2Load::Loaded) return;
  ShowBackImage();
  FHasInited = true;
  Changed();
}

void Tv2Video::ShowBackImage() {
  plat::TBitmap32 frame;
  if (!frame.SetSize(std::max(Width(), 0), std::max(Height(), 0))) return;
  if (!fBack.Empty() && !frame.Empty()) StretchBitmapDraft(fBack, frame);
  frame.SetDrawMode(plat::DrawMode::Opaque);
  std::lock_guard lock(FCS);
  std::swap(fbitmap, frame);
}

void Tv2Video::Dropped(const char* why, Integer w, Integer h) {
  fDropped.fetch_add(1, std::memory_order_relaxed);
  const Cardinal now = plat::GetTickCount();
  const Cardinal last = fLastDropLog.load(std::memory_order_relaxed);
  if (fLoggedOnce.load(std::memory_order_relaxed) && now - last < kDropLogEveryMs) return;
  fLoggedOnce.store(true, std::memory_order_relaxed);
  fLastDropLog.store(now, std::memory_order_relaxed);
  v4Func.Log("Tv2Video %s: frame %dx%d dropped", why, int(w), int(h));
}

namespace {

// Rows of blue, green, red bytes to opaque 32-bit pixels.
void ToPixels(const Byte* src, Integer srcPitch, Integer w, Integer h, plat::TBitmap32& out) {
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = src + std::size_t(y) * std::size_t(srcPitch);
    std::uint32_t* d = out.Row(y);
    for (Integer x = 0; x < w; ++x, s += 3)
      d[x] = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
  }
}

// The bilinear scale of a 24-bit picture to opaque 32-bit pixels of the
// output's size, in two passes per output row: the two source rows are
// blended into one, then neighbouring pixels of that row, with 8-bit
// weights (16-bit sums the compiler can do many at a time). The source
// positions step as the smooth resize of the shared functions does, so
// the last row and column are never read past.
void ScaleToPixels(const Byte* src, Integer srcW, Integer srcH, Integer srcPitch, plat::TBitmap32& out,
                   std::vector<std::uint16_t>& rowBuf, std::vector<std::uint32_t>& xTab) {
  const Integer w = out.Width, h = out.Height;
  const std::int64_t xstep = (static_cast<std::int64_t>(srcW - 1) << 15) / w;
  const std::int64_t ystep = (static_cast<std::int64_t>(srcH - 1) << 15) / h;
  // Per output column: the left source pixel's byte offset and its right
  // neighbour's weight (0..256).
  xTab.resize(std::size_t(w) * 2);
  for (Integer c = 0; c < w; ++c) {
    const std::int64_t fx = c * xstep;
    xTab[std::size_t(c) * 2] = static_cast<std::uint32_t>((fx >> 15) * 3);
    xTab[std::size_t(c) * 2 + 1] = static_cast<std::uint32_t>((fx & 32767) >> 7);
  }
  const std::size_t rowBytes = std::size_t(srcW) * 3;
  // One more pixel than the row: the right neighbour of the last column.
  rowBuf.resize(rowBytes + 3);
  for (Integer r = 0; r < h; ++r) {
    const std::int64_t fy = r * ystep;
    const auto y0 = static_cast<std::size_t>(fy >> 15);
    const std::size_t y1 = std::min(y0 + 1, static_cast<std::size_t>(srcH - 1));
    const Byte* __restrict row0 = src + y0 * std::size_t(srcPitch);
    const Byte* __restrict row1 = src + y1 * std::size_t(srcPitch);
    const auto wy1 = static_cast<std::uint16_t>((fy & 32767) >> 7);
    const auto wy0 = static_cast<std::uint16_t>(256 - wy1);
    std::uint16_t* __restrict v = rowBuf.data();
    for (std::size_t i = 0; i < rowBytes; ++i)
      v[i] = static_cast<std::uint16_t>((row0[i] * wy0 + row1[i] * wy1) >> 8);
    v[rowBytes] = v[rowBytes - 3];
    v[rowBytes + 1] = v[rowBytes - 2];
    v[rowBytes + 2] = v[rowBytes - 1];
    std::uint32_t* __restrict d = out.Row(r);
    const std::uint32_t* t = xTab.data();
    for (Integer c = 0; c < w; ++c, t += 2) {
      const std::uint16_t* p = v + t[0];
      const std::uint32_t f = t[1], g = 256 - f;
      const std::uint32_t b = (p[0] * g + p[3] * f) >> 8;
      const std::uint32_t gr = (p[1] * g + p[4] * f) >> 8;
      const std::uint32_t rd = (p[2] * g + p[5] * f) >> 8;
      d[c] = 0xFF000000u | (rd << 16) | (gr << 8) | b;
    }
  }
}

}  // namespace

bool Tv2Video::DrawFrame(const Tv2Frame24& Adib, Integer AWidth, Integer AHeight) {
  try {
    if (!Adib.Bits || Adib.Width <= 0 || Adib.Height <= 0 || Adib.Pitch / 3 < Adib.Width ||
        !plat::SizeAllowed(Adib.Width, Adib.Height)) {
      Dropped("bad frame", Adib.Width, Adib.Height);
      return false;
    }
    const bool asIs = AWidth == kNativeWidth;
    const Integer w = asIs ? Adib.Width : AWidth, h = asIs ? Adib.Height : AHeight;
    if (w <= 0 || h <= 0 || !plat::SizeAllowed(w, h)) {
      Dropped("SmoothResizeDBI Error", AWidth, AHeight);
      return false;
    }
    // The picture the last frame but one was in, when it has this size.
    plat::TBitmap32 frame;
    {
      std::lock_guard lock(FCS);
      frame = std::move(fspare);
    }
    if ((frame.Width != w || frame.Height != h) && !frame.SetSize(w, h)) {
      Dropped("out of memory", w, h);
      return false;
    }
    if (asIs) {
      ToPixels(Adib.Bits, Adib.Pitch, w, h, frame);
    } else {
      std::lock_guard scaling(FScaleCS);
      ScaleToPixels(Adib.Bits, Adib.Width, Adib.Height, Adib.Pitch, frame, FScaleRow, FScaleTab);
    }
    frame.SetDrawMode(plat::DrawMode::Opaque);
    {
      std::lock_guard lock(FCS);
      std::swap(fbitmap, frame);
      fspare = std::move(frame);
    }
    return true;
  } catch (const std::exception&) {
    Dropped("error", AWidth, AHeight);
    return false;
  }
}

plat::TBitmap32 Tv2Video::Bitmap() const {
  plat::TBitmap32 copy;
  std::lock_guard lock(FCS);
  if (copy.SetSize(fbitmap.Width, fbitmap.Height)) copy.Pixels = fbitmap.Pixels;
  return copy;
}

bool Tv2Video::PaintsOpaque() const {
  if (!FHasInited) return false;
  std::lock_guard lock(FCS);
  return fbitmap.Width >= Width() && fbitmap.Height >= Height() && fbitmap.GetDrawMode() == plat::DrawMode::Opaque;
}

void Tv2Video::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  try {
    std::lock_guard lock(FCS);
    if (fbitmap.Empty()) return;
    // the frame's centre; a smaller frame lands centred
    const Integer sx = (fbitmap.Width - Width()) / 2, sy = (fbitmap.Height - Height()) / 2;
    v2DrawPart(Buffer, Left(), Top(), fbitmap, {sx, sy, sx + Width(), sy + Height()});
  } catch (...) {
    // a paint of this object gives up quietly
  }
}

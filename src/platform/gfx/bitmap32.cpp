// Stretched drawing and blending of straight-alpha bitmaps.
//
// Which source pixel a destination pixel takes is fixed by one rule per
// filter (the Map* functions below), shared by the reference and the fast
// form; the fast form only precomputes the column tables, walks runs of
// equal or consecutive source pixels and copies repeated rows.
#include "bitmap32.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? Rect{} : r;
}

// x / 255 rounded to the nearest, exact for 0 <= x <= 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// ---- which source pixels a destination pixel takes ----------------------------
//
// i is the destination pixel's index inside its rectangle (dLen wide), the
// result an index inside the source rectangle (sLen wide).

// The source pixel under the destination pixel's centre.
inline int MapNearest(int i, int sLen, int dLen) {
  return static_cast<int>((2 * std::int64_t(i) + 1) * sLen / (2 * std::int64_t(dLen)));
}

// The source pixels a destination pixel covers: [lo, hi).
inline void MapBox(int i, int sLen, int dLen, int& lo, int& hi) {
  lo = static_cast<int>(std::int64_t(i) * sLen / dLen);
  hi = static_cast<int>((std::int64_t(i) + 1) * sLen / dLen);
}

// Bilinear: the left neighbour and the right one's weight in 1/256.
inline void MapLinear(int i, int sLen, int dLen, int& p0, int& frac) {
  // centre of the destination pixel in source pixels, 16.16, minus half a pixel
  const std::int64_t u = (2 * std::int64_t(i) + 1) * sLen * 65536 / (2 * std::int64_t(dLen)) - 32768;
  const std::int64_t whole = u >= 0 ? u >> 16 : -((-u + 65535) >> 16);
  p0 = static_cast<int>(whole);
  frac = static_cast<int>((u - whole * 65536) >> 8);
}

// One axis of a draw: for destination pixel i, what to read. Valid source
// indices are lo..hi-1 (the source rectangle inside the bitmap).
struct AxisSample {
  int a = -1, b = -1;  // nearest: a; box: [a, b); linear: a and b
  int w = 0;           // linear: weight of b in 1/256
};

bool SampleAxis(StretchFilter f, int i, int sStart, int sLen, int dLen, int lo, int hi, AxisSample& out) {
  if (f == StretchFilter::Draft && sLen > dLen) {
    int a, b;
    MapBox(i, sLen, dLen, a, b);
    a = std::max(a + sStart, lo);
    b = std::min(b + sStart, hi);
    if (a >= b) return false;
    out = {a, b, 0};
    return true;
  }
  const int c = MapNearest(i, sLen, dLen) + sStart;
  if (c < lo || c >= hi) return false;
  if (f == StretchFilter::Linear) {
    int p0, frac;
    MapLinear(i, sLen, dLen, p0, frac);
    p0 += sStart;
    int p1 = p0 + 1;
    p0 = std::clamp(p0, lo, hi - 1);
    p1 = std::clamp(p1, lo, hi - 1);
    out = {p0, p1, frac};
    return true;
  }
  out = {c, c, 0};
  return true;
}

// Averages of straight-alpha pixels weigh each colour by its alpha.
struct Accum {
  std::uint64_t a = 0, r = 0, g = 0, b = 0;
  void Add(std::uint32_t p, std::uint64_t w) {
    const std::uint64_t pa = (p >> 24) * w;
    a += pa;
    r += pa * ((p >> 16) & 255);
    g += pa * ((p >> 8) & 255);
    b += pa * (p & 255);
  }
  // total: the sum of the weights
  std::uint32_t Result(std::uint64_t total) const {
    const std::uint64_t outA = (a + total / 2) / total;
    if (a == 0) return 0;
    const auto ch = [this](std::uint64_t c) { return std::uint32_t((c + a / 2) / a); };
    return std::uint32_t(outA << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
  }
};

// quick: solid pixels take the short way (the reference draw goes the long
// way, so the two can be held against each other).
std::uint32_t Sample(const Bitmap32& src, StretchFilter f, const AxisSample& sx, const AxisSample& sy,
                     bool quick = true) {
  switch (f) {
    case StretchFilter::Nearest:
      return src.Row(sy.a)[sx.a];
    case StretchFilter::Draft: {
      // an axis that is not shrunk reads one pixel (a == b there)
      const int x1 = sx.b > sx.a ? sx.b : sx.a + 1, y1 = sy.b > sy.a ? sy.b : sy.a + 1;
      if (x1 == sx.a + 1 && y1 == sy.a + 1) return src.Row(sy.a)[sx.a];
      Accum acc;
      for (int y = sy.a; y < y1; ++y)
        for (int x = sx.a; x < x1; ++x) acc.Add(src.Row(y)[x], 1);
      return acc.Result(std::uint64_t(x1 - sx.a) * std::uint64_t(y1 - sy.a));
    }
    case StretchFilter::Linear: {
      const std::uint64_t wx1 = std::uint64_t(sx.w), wx0 = 256 - wx1, wy1 = std::uint64_t(sy.w), wy0 = 256 - wy1;
      const std::uint32_t* r0 = src.Row(sy.a);
      const std::uint32_t* r1 = src.Row(sy.b);
      const std::uint32_t p00 = r0[sx.a], p01 = r0[sx.b], p10 = r1[sx.a], p11 = r1[sx.b];
      if (quick && (p00 & p01 & p10 & p11) >> 24 == 255) {
        // Four solid pixels (most of a picture, or else its clear
        // background below): every alpha weight is 255 times the pixel's,
        // which cancels in the weighted mean, so each channel is the plain
        // weighted sum rounded; the same bytes as the long way.
        const std::uint32_t w00 = std::uint32_t(wx0 * wy0), w01 = std::uint32_t(wx1 * wy0),
                            w10 = std::uint32_t(wx0 * wy1), w11 = std::uint32_t(wx1 * wy1);
        const auto ch = [&](int shift) {
          const std::uint32_t s = ((p00 >> shift) & 255) * w00 + ((p01 >> shift) & 255) * w01 +
                                  ((p10 >> shift) & 255) * w10 + ((p11 >> shift) & 255) * w11;
          return (s + 32768) >> 16;
        };
        return 0xff000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
      }
      // four clear ones add nothing
      if (quick && ((p00 | p01 | p10 | p11) >> 24) == 0) return 0;
      Accum acc;
      acc.Add(r0[sx.a], wx0 * wy0);
      acc.Add(r0[sx.b], wx1 * wy0);
      acc.Add(r1[sx.a], wx0 * wy1);
      acc.Add(r1[sx.b], wx1 * wy1);
      return acc.Result(65536);
    }
  }
  return 0;
}

inline std::uint32_t Compose(std::uint32_t s, std::uint32_t d, const DrawSettings& how) {
  if (how.Mode == DrawMode::Opaque) return s;
  return BlendPixel(s, d, Div255((s >> 24) * how.MasterAlpha));
}

// The part of the destination a draw may touch; empty when nothing is drawn.
Rect DrawArea(const Bitmap32& dst, const Rect& clip, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty() || src.Empty() || dst.Empty()) return {};
  if (std::int64_t(src.Pixels.size()) < std::int64_t(src.Width) * src.Height) return {};
  return Intersect(Intersect(clip, {0, 0, dst.Width, dst.Height}), dstRect);
}

// ---- fast rows -----------------------------------------------------------------

// A stretch of destination pixels that take one source pixel (Fill) or
// consecutive ones (Copy).
struct Run {
  int x = 0, len = 0, sx = 0;
  bool fill = true;
};

std::vector<Run> RunsOf(const std::vector<int>& xs, int x0, bool& gaps) {
  std::vector<Run> runs;
  gaps = false;
  const int n = static_cast<int>(xs.size());
  for (int i = 0; i < n;) {
    if (xs[i] < 0) {
      gaps = true;
      ++i;
      continue;
    }
    int j = i + 1;
    if (j < n && xs[j] == xs[i]) {
      while (j < n && xs[j] == xs[i]) ++j;
      runs.push_back({x0 + i, j - i, xs[i], true});
    } else if (j < n && xs[j] == xs[i] + 1) {
      while (j < n && xs[j] == xs[j - 1] + 1) ++j;
      runs.push_back({x0 + i, j - i, xs[i], false});
    } else {
      runs.push_back({x0 + i, 1, xs[i], true});
    }
    i = j;
  }
  return runs;
}

// s over d at alpha a where d is opaque; both colour pairs at once.
inline std::uint32_t BlendOverOpaque(std::uint32_t saRB, std::uint32_t saG, std::uint32_t ia, std::uint32_t d) {
  std::uint32_t rb = saRB + (d & 0xff00ffu) * ia + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t g = saG + ((d >> 8) & 255u) * ia + 0x80u;
  g = (g + (g >> 8)) >> 8;
  return 0xff000000u | rb | (g << 8);
}

// One source pixel over a stretch of destination pixels: the plain form,
// and the SSE2 one (four pixels at a time over opaque destinations, the
// others done after as the plain form does them). Both give the same bytes.
void BlendFillPlain(std::uint32_t* d, int len, std::uint32_t s, std::uint32_t a) {
  const std::uint32_t saRB = (s & 0xff00ffu) * a, saG = ((s >> 8) & 255u) * a, ia = 255 - a;
  for (int i = 0; i < len; ++i)
    d[i] = (d[i] >> 24) == 255 ? BlendOverOpaque(saRB, saG, ia, d[i]) : BlendPixel(s, d[i], a);
}

#if defined(__SSE2__)
void BlendFillSse2(std::uint32_t* d, int len, std::uint32_t s, std::uint32_t a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sa = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int(s)), zero), _mm_set1_epi16(short(a)));
  const __m128i ia = _mm_set1_epi16(short(255 - a));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
  const __m128i full = _mm_set1_epi32(255);
  int i = 0, mixed = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i lo = _mm_add_epi16(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), ia)), half);
    __m128i hi = _mm_add_epi16(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ia)), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    const __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), alpha);
    const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), full);
    mixed |= _mm_movemask_epi8(opaque) != 0xffff;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(opaque, out), _mm_andnot_si128(opaque, dv)));
  }
  if (mixed)
    for (int k = 0; k < i; ++k)
      if ((d[k] >> 24) != 255) d[k] = BlendPixel(s, d[k], a);
  BlendFillPlain(d + i, len - i, s, a);
}
#endif

void BlendFill(std::uint32_t* d, int len, std::uint32_t s, std::uint8_t master) {
  const std::uint32_t a = Div255((s >> 24) * master);
  if (a == 0) return;
  if (a == 255) {
    std::fill(d, d + len, s);
    return;
  }
#if defined(__SSE2__)
  BlendFillSse2(d, len, s, a);
#else
  BlendFillPlain(d, len, s, a);
#endif
}

void BlendCopyPlain(std::uint32_t* d, const std::uint32_t* s, int len, std::uint8_t master) {
  for (int i = 0; i < len; ++i) {
    const std::uint32_t p = s[i];
    const std::uint32_t a = Div255((p >> 24) * master);
    if (a == 0) continue;
    if (a == 255) {
      d[i] = p;
    } else if ((d[i] >> 24) == 255) {
      d[i] = BlendOverOpaque((p & 0xff00ffu) * a, ((p >> 8) & 255u) * a, 255 - a, d[i]);
    } else {
      d[i] = BlendPixel(p, d[i], a);
    }
  }
}

// A row of source pixels over destination pixels: the plain form, and the
// SSE2 one (four pixels at a time over opaque destinations; a group with
// any other destination pixel goes the plain way). Both give the same
// bytes: over an opaque pixel every channel is (s * a + d * (255 - a)) / 255
// rounded, which is the source at a = 255 and the destination at a = 0.
#if defined(__SSE2__)
void BlendCopySse2(std::uint32_t* d, const std::uint32_t* s, int len, std::uint8_t master) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi16(short(master));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
  const __m128i full = _mm_set1_epi32(255);
  const auto div255 = [&](__m128i x) {
    x = _mm_add_epi16(x, half);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), full)) != 0xffff) {
      BlendCopyPlain(d + i, s + i, 4, master);
      continue;
    }
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // four clear pixels leave the destination; four solid ones at full
    // master alpha replace it
    const __m128i sa = _mm_srli_epi32(sv, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xffff) continue;
    if (master == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, full)) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    // each pixel's alpha in all four of its lanes, times the master alpha
    const __m128i alo = div255(_mm_mullo_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF), m));
    const __m128i ahi = div255(_mm_mullo_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF), m));
    const __m128i lo = div255(_mm_add_epi16(_mm_mullo_epi16(slo, alo),
                                            _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(c255, alo))));
    const __m128i hi = div255(_mm_add_epi16(_mm_mullo_epi16(shi, ahi),
                                            _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(c255, ahi))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
  }
  BlendCopyPlain(d + i, s + i, len - i, master);
}
#endif

void BlendCopy(std::uint32_t* d, const std::uint32_t* s, int len, std::uint8_t master) {
#if defined(__SSE2__)
  BlendCopySse2(d, s, len, master);
#else
  BlendCopyPlain(d, s, len, master);
#endif
}

// The same size, the source inside its bitmap: pixel for pixel, no tables.
void CopyFast(Bitmap32& dst, const Rect& area, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
              const DrawSettings& how) {
  const int dx = srcRect.Left - dstRect.Left, dy = srcRect.Top - dstRect.Top, n = area.Width();
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint32_t* d = dst.Row(y) + area.Left;
    const std::uint32_t* s = src.Row(y + dy) + area.Left + dx;
    if (how.Mode == DrawMode::Opaque) std::memcpy(d, s, std::size_t(n) * 4);
    else BlendCopy(d, s, n, how.MasterAlpha);
  }
}

void NearestFast(Bitmap32& dst, const Rect& area, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 const DrawSettings& how) {
  const int sW = srcRect.Width(), sH = srcRect.Height(), dW = dstRect.Width(), dH = dstRect.Height();
  std::vector<int> xs(static_cast<std::size_t>(area.Width()));
  for (int x = area.Left; x < area.Right; ++x) {
    const int sx = MapNearest(x - dstRect.Left, sW, dW) + srcRect.Left;
    xs[std::size_t(x - area.Left)] = sx >= 0 && sx < src.Width ? sx : -1;
  }
  bool gaps = false;
  const std::vector<Run> runs = RunsOf(xs, area.Left, gaps);
  if (runs.empty()) return;
  const bool opaque = how.Mode == DrawMode::Opaque;
  int lastSy = -1, lastY = -1;
  for (int y = area.Top; y < area.Bottom; ++y) {
    const int sy = MapNearest(y - dstRect.Top, sH, dH) + srcRect.Top;
    if (sy < 0 || sy >= src.Height) continue;
    std::uint32_t* d = dst.Row(y);
    // an opaque row of the same source row is the same row again
    if (opaque && !gaps && sy == lastSy) {
      std::memcpy(d + area.Left, dst.Row(lastY) + area.Left, std::size_t(area.Width()) * 4);
      continue;
    }
    const std::uint32_t* s = src.Row(sy);
    for (const Run& r : runs) {
      if (opaque) {
        if (r.fill) std::fill(d + r.x, d + r.x + r.len, s[r.sx]);
        else std::memcpy(d + r.x, s + r.sx, std::size_t(r.len) * 4);
      } else {
        if (r.fill) BlendFill(d + r.x, r.len, s[r.sx], how.MasterAlpha);
        else BlendCopy(d + r.x, s + r.sx, r.len, how.MasterAlpha);
      }
    }
    lastSy = sy;
    lastY = y;
  }
}

// Draft and linear: the column tables once, then the shared sampler.
void FilteredFast(Bitmap32& dst, const Rect& area, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                  const DrawSettings& how) {
  const int sW = srcRect.Width(), sH = srcRect.Height(), dW = dstRect.Width(), dH = dstRect.Height();
  const int xlo = std::max(srcRect.Left, 0), xhi = std::min(srcRect.Right, src.Width);
  const int ylo = std::max(srcRect.Top, 0), yhi = std::min(srcRect.Bottom, src.Height);
  std::vector<AxisSample> cols(static_cast<std::size_t>(area.Width()));
  std::vector<char> use(cols.size());
  for (int x = area.Left; x < area.Right; ++x) {
    const std::size_t k = std::size_t(x - area.Left);
    use[k] = SampleAxis(how.Filter, x - dstRect.Left, srcRect.Left, sW, dW, xlo, xhi, cols[k]);
  }
  for (int y = area.Top; y < area.Bottom; ++y) {
    AxisSample sy;
    if (!SampleAxis(how.Filter, y - dstRect.Top, srcRect.Top, sH, dH, ylo, yhi, sy)) continue;
    std::uint32_t* d = dst.Row(y);
    for (int x = area.Left; x < area.Right; ++x) {
      const std::size_t k = std::size_t(x - area.Left);
      if (use[k]) d[x] = Compose(Sample(src, how.Filter, cols[k], sy), d[x], how);
    }
  }
}

}  // namespace

std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
  if (a == 0) return d;
  if (a >= 255) return s;
  const std::uint32_t da = d >> 24;
  // weights of the two colours in 1/255 of 1/255
  const std::uint32_t ws = a * 255, wd = da * (255 - a), aw = ws + wd;
  if (aw == 0) return 0;
  const auto ch = [&](int shift) {
    const std::uint32_t c = ((s >> shift) & 255) * ws + ((d >> shift) & 255) * wd;
    return (c + aw / 2) / aw;
  };
  return (Div255(aw) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

void StretchDraw(Bitmap32& dst, const Rect& clip, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 const DrawSettings& how) {
  const Rect area = DrawArea(dst, clip, dstRect, src, srcRect);
  if (area.IsEmpty()) return;
  const bool shrinks = srcRect.Width() > dstRect.Width() || srcRect.Height() > dstRect.Height();
  const bool same = srcRect.Width() == dstRect.Width() && srcRect.Height() == dstRect.Height();
  const bool inside = srcRect.Left >= 0 && srcRect.Top >= 0 && srcRect.Right <= src.Width && srcRect.Bottom <= src.Height;
  if (how.Filter == StretchFilter::Nearest || (how.Filter == StretchFilter::Draft && !shrinks)) {
    if (same && inside) CopyFast(dst, area, dstRect, src, srcRect, how);
    else NearestFast(dst, area, dstRect, src, srcRect, how);
  } else {
    FilteredFast(dst, area, dstRect, src, srcRect, how);
  }
}

void StretchDrawReference(Bitmap32& dst, const Rect& clip, const Rect& dstRect, const Bitmap32& src,
                          const Rect& srcRect, const DrawSettings& how) {
  const Rect area = DrawArea(dst, clip, dstRect, src, srcRect);
  const int xlo = std::max(srcRect.Left, 0), xhi = std::min(srcRect.Right, src.Width);
  const int ylo = std::max(srcRect.Top, 0), yhi = std::min(srcRect.Bottom, src.Height);
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) {
      AxisSample sx, sy;
      if (!SampleAxis(how.Filter, x - dstRect.Left, srcRect.Left, srcRect.Width(), dstRect.Width(), xlo, xhi, sx) ||
          !SampleAxis(how.Filter, y - dstRect.Top, srcRect.Top, srcRect.Height(), dstRect.Height(), ylo, yhi, sy))
        continue;
      dst.Row(y)[x] = Compose(Sample(src, how.Filter, sx, sy, false), dst.Row(y)[x], how);
    }
}

// ---- TBitmap32 -------------------------------------------------------------------

bool TBitmap32::SetSize(int w, int h) {
  clip_ = kWhole;
  if (w == Width && h == Height && !Empty()) {
    std::fill(Pixels.begin(), Pixels.end(), 0u);
    return true;
  }
  return Resize(w, h);
}

Rect TBitmap32::ClipRect() const { return Intersect(clip_, BoundsRect()); }

void TBitmap32::SetClipRect(const Rect& r) { clip_ = r; }

std::uint32_t TBitmap32::PixelS(int x, int y) const {
  return ClipRect().Contains(x, y) ? Row(y)[x] : outer_;
}

void TBitmap32::Clear(std::uint32_t color) {
  if (!Empty()) std::fill(Pixels.begin(), Pixels.end(), color);
}

void TBitmap32::FillRect(const Rect& r, std::uint32_t color) {
  const Rect c = Intersect(r, ClipRect());
  for (int y = c.Top; y < c.Bottom; ++y) std::fill(Row(y) + c.Left, Row(y) + c.Right, color);
}

void TBitmap32::FrameRect(const Rect& r, std::uint32_t color) {
  if (r.IsEmpty()) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
  FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
  FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
  FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

void TBitmap32::Draw(const Rect& dstRect, const Rect& srcRect, const TBitmap32& src) {
  StretchDraw(*this, ClipRect(), dstRect, src, srcRect, DrawSettings::Of(src));
}

void TBitmap32::Draw(int x, int y, const TBitmap32& src) {
  Draw({x, y, x + src.Width, y + src.Height}, src.BoundsRect(), src);
}

TextSize TBitmap32::TextExtent(const UnicodeString& text) const { return MeasureText(font_, text); }

void TBitmap32::Textout(int x, int y, const UnicodeString& text) { DrawText(*this, ClipRect(), x, y, font_, text); }

void TBitmap32::Textout(const Rect& r, const UnicodeString& text, Ellipsis how) {
  const UnicodeString shown = how == Ellipsis::Word ? EllipsizeWord(font_, text, r.Width()) : text;
  DrawText(*this, Intersect(r, ClipRect()), r.Left, r.Top, font_, shown);
}

}  // namespace plat

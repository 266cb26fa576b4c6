// Skin drawing against its anchors: nine-slicing a 64 x 64 skin over a full
// 1920 x 1080 surface, opaque and blended, against cairo drawing the same
// nine pieces with its nearest filter; and the window shape of a
// 1920 x 1080 rounded mask against a bare loop that only counts its runs.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "bitmap32.h"
#include "uv2BitmapFunc.h"
#include "v4RatioReporter.h"

namespace {

// Each drawing benchmark builds a skin and a background outside the timed loop, then draws nine
// pieces per iteration into one reused surface. The cairo side repeats the same cuts and colours,
// so each pair differs only in who draws. The region pair shares one mask from RoundedMask.
// RunWithRatios runs the registered benchmarks and divides their times by name, so names in main
// must match the registered functions.
constexpr int kW = 1920, kH = 1080, kSkin = 64, kMargin = 16;

// Nine coloured pieces; alpha varies inside each so blending has work.
plat::TBitmap32 Skin() {
  plat::TBitmap32 s(kSkin, kSkin);
  for (int y = 0; y < kSkin; ++y)
    for (int x = 0; x < kSkin; ++x) {
      // The colour cells are 22 pixels wide and do not line up with the slice margins, so a slice
      // can hold more than one colour. For x = 50, y = 30 the piece is 1 * 3 + 2 = 5.
      const std::uint32_t piece = std::uint32_t((y / 22) * 3 + x / 22);
      // Alpha stays within 96 to 255, so no pixel is fully transparent; x = 50, y = 30 gives 96 +
      // 500 % 160 = 116.
      const std::uint32_t a = 96 + std::uint32_t((x * 7 + y * 5) % 160);
      s.Row(y)[x] = (a << 24) | (piece * 0x1c3a5u & 0xffffffu);
    }
  return s;
}

plat::TBitmap32 Background() {
  plat::TBitmap32 d(kW, kH);
  d.Clear(0xff202830);
  return d;
}

// The destination is not reset between iterations, so in Blend mode each pass draws over the
// result of the one before.
void BM_NineSlice(benchmark::State& st, plat::DrawMode mode) {
  plat::TBitmap32 skin = Skin();
  skin.SetDrawMode(mode);
  plat::TBitmap32 dst = Background();
  for (auto _ : st) {
    DrawNineSlice(skin, dst, kMargin, kMargin, kMargin, kMargin);
    benchmark::DoNotOptimize(dst.Row(kH / 2)[kW / 2]);
  }
}
void BM_NineSliceOpaque(benchmark::State& st) { BM_NineSlice(st, plat::DrawMode::Opaque); }
void BM_NineSliceBlend(benchmark::State& st) { BM_NineSlice(st, plat::DrawMode::Blend); }

// The same nine pieces through cairo: each destination rectangle filled
// with the skin scaled onto it, nearest filter.
void BM_Cairo(benchmark::State& st, cairo_operator_t op) {
  plat::TBitmap32 skin = Skin();
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSkin, kSkin);
  {
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(src));
    const int stride = cairo_image_surface_get_stride(src) / 4;
    // CAIRO_FORMAT_ARGB32 holds premultiplied colour, so the skin is converted on the way in. The
    // stride was divided by 4 because px counts pixels, not bytes.
    for (int y = 0; y < kSkin; ++y) plat::PremultiplyRow(skin.Row(y), px + y * stride, kSkin);
    // Cairo must be told that the pixels were written behind its back.
    cairo_surface_mark_dirty(src);
  }
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(dst);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x28 / 255.0, 0x30 / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, op);
  // Edges of the three columns in the skin and on the surface. The middle one stretches 32 pixels
  // to 1888, a scale of 59; the outer ones keep scale 1.
  const int sc[4] = {0, kMargin, kSkin - kMargin, kSkin}, dc[4] = {0, kMargin, kW - kMargin, kW};
  const int sr[4] = {0, kMargin, kSkin - kMargin, kSkin}, dr[4] = {0, kMargin, kH - kMargin, kH};
  for (auto _ : st) {
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const double sx = double(dc[col + 1] - dc[col]) / (sc[col + 1] - sc[col]);
        const double sy = double(dr[row + 1] - dr[row]) / (sr[row + 1] - sr[row]);
        cairo_save(cr);
        // The rectangle is added before the transform changes, so it stays in surface pixels while
        // the skin alone is scaled.
        cairo_rectangle(cr, dc[col], dr[row], dc[col + 1] - dc[col], dr[row + 1] - dr[row]);
        cairo_translate(cr, dc[col], dr[row]);
        cairo_scale(cr, sx, sy);
        // The offset is in skin pixels and puts the piece's top left corner on the rectangle's.
        // For the middle column, surface x = 75 then reads skin x = 16 + 59 / 59 = 17.
        cairo_set_source_surface(cr, src, -sc[col], -sr[row]);
        // The filter belongs to the pattern, and each cairo_set_source_surface makes a new one, so
        // it is set for each piece.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_fill(cr);
        cairo_restore(cr);
      }
    cairo_surface_flush(dst);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(dst)[kW * 2]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
}
void BM_CairoOpaque(benchmark::State& st) { BM_Cairo(st, CAIRO_OPERATOR_SOURCE); }
void BM_CairoBlend(benchmark::State& st) { BM_Cairo(st, CAIRO_OPERATOR_OVER); }

// A full-screen window outline with rounded corners of radius 40.
plat::TBitmap32 RoundedMask() {
  plat::TBitmap32 m(kW, kH);
  constexpr int r = 40;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Clamping to the nearest corner centre makes the distance zero along straight edges, so
      // only corners are cut. Pixel (12, 12) is inside, 2 * 28 * 28 = 1568 against 1600; (11, 11)
      // gives 1682 and is outside.
      const int cx = x < r ? r : x >= kW - r ? kW - r - 1 : x;
      const int cy = y < r ? r : y >= kH - r ? kH - r - 1 : y;
      const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      // x ^ y stays below 2048, so an inside pixel varies in colour but never equals the white
      // that marks the outside.
      m.Row(y)[x] = inside ? 0xff000000u | std::uint32_t(x ^ y) : 0xffffffffu;
    }
  return m;
}

void BM_BitmapToRegion(benchmark::State& st) {
  const plat::TBitmap32 mask = RoundedMask();
  for (auto _ : st) {
    std::vector<plat::Rect> region = BitmapToRegion(mask);
    benchmark::DoNotOptimize(region.data());
  }
}

// The least any region builder must do: look at every pixel once.
void BM_CountRuns(benchmark::State& st) {
  const plat::TBitmap32 mask = RoundedMask();
  for (auto _ : st) {
    int runs = 0;
    for (int y = 0; y < mask.Height; ++y) {
      const std::uint32_t* row = mask.Row(y);
      // Starting each row outside ends runs at the row edge; this mask has one run per row, 1080
      // in total.
      bool in = false;
      for (int x = 0; x < mask.Width; ++x) {
        const bool belongs = row[x] != 0xffffffffu;
        runs += belongs && !in;
        in = belongs;
      }
    }
    benchmark::DoNotOptimize(runs);
  }
}

// The reporter stores times in the benchmark's own unit, so both sides of a ratio need the same
// one.
BENCHMARK(BM_NineSliceOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSliceBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapToRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountRuns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"nine_slice_opaque_vs_cairo", {"BM_NineSliceOpaque", "BM_CairoOpaque"}},
                        {"nine_slice_blend_vs_cairo", {"BM_NineSliceBlend", "BM_CairoBlend"}},
                        {"bitmap_to_region_vs_run_count", {"BM_BitmapToRegion", "BM_CountRuns"}}});
}

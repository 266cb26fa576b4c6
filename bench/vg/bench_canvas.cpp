// The canvas and the picture filter against their bare anchors: a full
// 800x600 fill against cairo_paint and a memset of the buffer, a bitmap
// draw against painting the surface with cairo, and PNG/JPEG decoding
// through the filter against bare libpng and libjpeg-turbo.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "gfx.h"
#include "v4RatioReporter.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"

namespace {

// Each canvas or filter benchmark is paired with a bare library call that does the same job on a
// picture of this size. Photo supplies the test picture, and the encoded PNG and JPEG are made
// once and shared, so both decoders of a pair read the same bytes. The text benchmark has no
// outside anchor: its wrapped runs are divided by its unwrapped ones. Buffers for drawing are set
// up before the timed loops, while the bare decoders allocate theirs inside.
constexpr int W = 800, H = 600;

// Red grows with x and green with y, while the low bits of x ^ y give blue a fine pattern between
// 64 and 127, so the picture is not flat for the encoders. At x = 400 red is 400 * 255 / 800 =
// 127. Alpha is full, so the pixels read the same as straight or premultiplied colour.
plat::Bitmap32 Photo() {
  plat::Bitmap32 p;
  (void)p.Resize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      p.Row(y)[x] = 0xFF000000u | (std::uint32_t((x * 255) / W) << 16) | (std::uint32_t((y * 255) / H) << 8) |
                    std::uint32_t(((x ^ y) & 0x3F) + 64);
  return p;
}

void BM_CanvasFill(benchmark::State& st) {
  auto c = vgCreateBufferedCanvas(W, H);
  // 0x33, 0x66 and 0x99 are 0.2, 0.4 and 0.6 of 255, the colour BM_CairoPaint uses.
  c->Fill()->SetSolidColor(0xFF336699u);
  for (auto _ : st) {
    c->FillRect({0, 0, W, H}, 0, 0, {}, 1);
    benchmark::DoNotOptimize(c->BufferBits()[W * H - 1]);
  }
}
BENCHMARK(BM_CanvasFill);

void BM_CairoPaint(benchmark::State& st) {
  std::vector<std::uint32_t> buf(W * H);
  // The surface borrows buf rather than copying it, so buf has to outlive it; the stride is 800 *
  // 4 = 3200 bytes.
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                           CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* cr = cairo_create(s);
  for (auto _ : st) {
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1);
    cairo_paint(cr);
    benchmark::DoNotOptimize(buf[W * H - 1]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoPaint);

void BM_Memset(benchmark::State& st) {
  std::vector<std::uint32_t> buf(W * H);
  for (auto _ : st) {
    // Writes 480,000 * 4 = 1,920,000 bytes, the same amount as one full fill.
    std::memset(buf.data(), 0x33, buf.size() * 4);
    benchmark::DoNotOptimize(buf.data());
    // Makes the compiler treat the buffer as read, so the memset cannot be dropped as a dead
    // store.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memset);

void BM_CanvasDrawBitmap(benchmark::State& st) {
  auto c = vgCreateBufferedCanvas(W, H);
  TvgBitmap bmp(W, H);
  const plat::Bitmap32 photo = Photo();
  // The whole picture is converted as one row of 480,000 pixels, which relies on both bitmaps
  // storing their rows without gaps.
  plat::PremultiplyRow(photo.Pixels.data(), bmp.StartLine(), photo.Pixels.size());
  for (auto _ : st) {
    c->DrawBitmap(&bmp, {0, 0, W, H}, {0, 0, W, H}, 1, false);
    benchmark::DoNotOptimize(c->BufferBits()[W * H - 1]);
  }
}
BENCHMARK(BM_CanvasDrawBitmap);

void BM_CairoPaintSurface(benchmark::State& st) {
  std::vector<std::uint32_t> buf(W * H);
  plat::Bitmap32 photo = Photo();
  cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                             CAIRO_FORMAT_ARGB32, W, H, W * 4);
  // The photo goes to cairo without premultiplying, which is right only because it is opaque.
  cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(photo.Pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* cr = cairo_create(dst);
  for (auto _ : st) {
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    benchmark::DoNotOptimize(buf[W * H - 1]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  cairo_surface_destroy(dst);
}
BENCHMARK(BM_CairoPaintSurface);

// Encoded on the first call and kept until the program ends, so later calls cost only a reference.
const std::vector<Byte>& PngBytes() {
  static const std::vector<Byte> b = plat::EncodePng(Photo());
  return b;
}
const std::vector<Byte>& JpegBytes() {
  static const std::vector<Byte> b = plat::EncodeJpeg(Photo(), 90);
  return b;
}

void BM_FilterPng(benchmark::State& st) {
  TvgBitmap bmp;
  for (auto _ : st) {
    // TRatioReporter ignores runs marked with an error, so a failed decode adds no time to the
    // ratio.
    if (!TvgFilterPlatform::LoadFromBytes(PngBytes(), bmp)) st.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bmp.StartLine());
  }
}
BENCHMARK(BM_FilterPng);

void BM_LibPng(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<std::uint32_t> out(W * H);
    png_image img{};
    // The simplified libpng API requires the version to be set before the first call.
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, PngBytes().data(), PngBytes().size());
    // The header read fills in the file's own format, so the wanted one is set after it and before
    // the pixels are read.
    img.format = PNG_FORMAT_BGRA;
    // A row stride of 0 means tightly packed rows, which matches the W * H buffer.
    png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LibPng);

void BM_FilterJpeg(benchmark::State& st) {
  TvgBitmap bmp;
  for (auto _ : st) {
    if (!TvgFilterPlatform::LoadFromBytes(JpegBytes(), bmp)) st.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bmp.StartLine());
  }
}
BENCHMARK(BM_FilterJpeg);

// Both anchors allocate the picture they decode into, as a loader must.
void BM_LibJpeg(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<std::uint32_t> out(W * H);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error handler must be in place before the decompressor is created, since creation itself
    // may report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, JpegBytes().data(), static_cast<unsigned long>(JpegBytes().size()));
    jpeg_read_header(&cinfo, TRUE);
    // A libjpeg-turbo extension that writes four bytes per pixel. It must follow jpeg_read_header,
    // which sets a default, and precede jpeg_start_decompress, which fixes the choice.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // jpeg_read_scanlines advances output_scanline, so the target row is worked out anew each
      // time; scanline 2 starts at pixel 1600.
      JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data() + cinfo.output_scanline * W);
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LibJpeg);

// A text object's paint of a mebibyte of text in a 300 x 200 box (the
// canvas call TvgText::Paint makes), with word wrap and without: one word
// of 1,048,576 characters, and ordinary words of four letters. Without
// wrap the text is one line, laid out once; the goal is that wrapping it
// costs less than ten times that.
const std::u16string& MebibyteText(bool words) {
  // Both texts are built on the first call whichever is asked for, and the caller makes that call
  // before its timed loop.
  static const std::u16string word(1u << 20, u'x');
  static const std::u16string text = [] {
    std::u16string t;
    while (t.size() < (1u << 20)) t += u"word ";
    // The loop stops at 209,716 words, or 1,048,580 characters; cutting the last 4 gives both
    // texts the same length.
    t.resize(1u << 20);
    return t;
  }();
  return words ? text : word;
}

void BM_TextMebibyte(benchmark::State& st) {
  const bool words = st.range(0) != 0, wrap = st.range(1) != 0;
  auto c = vgCreateBufferedCanvas(300, 200);
  c->Font()->SetFamily("Tahoma");
  c->Font()->SetSize(11);
  c->Fill()->SetSolidColor(0xFF000000u);
  const std::u16string& text = MebibyteText(words);
  for (auto _ : st) {
    if (!c->BeginScene()) st.SkipWithError("no canvas");
    c->FillText({0, 0, 300, 200}, {0, 0, 300, 200}, text, wrap, 1, vgTextAlignNear, vgTextAlignNear);
    c->EndScene();
    benchmark::DoNotOptimize(c->BufferBits()[0]);
  }
}
// Runs the four combinations of words and wrap. The argument names and the iteration count become
// part of each benchmark's name, and main must spell them the same way.
BENCHMARK(BM_TextMebibyte)->ArgNames({"words", "wrap"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// A pair whose name has no recorded time prints no ratio line and raises no error, so a renamed
// benchmark drops out silently.
int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"canvas_fill_vs_cairo_paint", {"BM_CanvasFill", "BM_CairoPaint"}},
                        {"canvas_fill_vs_memset", {"BM_CanvasFill", "BM_Memset"}},
                        {"canvas_draw_bitmap_vs_cairo", {"BM_CanvasDrawBitmap", "BM_CairoPaintSurface"}},
                        {"filter_png_vs_libpng", {"BM_FilterPng", "BM_LibPng"}},
                        {"filter_jpeg_vs_libjpeg", {"BM_FilterJpeg", "BM_LibJpeg"}},
                        {"text_1mib_word_wrap_vs_nowrap",
                         {"BM_TextMebibyte/words:0/wrap:1/iterations:2", "BM_TextMebibyte/words:0/wrap:0/iterations:2"}},
                        {"text_1mib_words_wrap_vs_nowrap",
                         {"BM_TextMebibyte/words:1/wrap:1/iterations:2", "BM_TextMebibyte/words:1/wrap:0/iterations:2"}}});
}

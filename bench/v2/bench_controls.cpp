// The skinned controls against their anchors:
// - a full repaint of the 800 x 600 sample layout (every class, the default
//   pictures of the application folder), against bare cairo drawing the
//   same pictures (each piece a control draws: slices, frames, digits,
//   tiles), the same texts with pango and the same shapes as paths on an
//   image surface; printed also as milliseconds per repaint against the
//   manager's 50 ms tick;
// - three video panels at 25 frames a second: each frame 320 x 240 BGR
//   scaled to 640 x 480 by DrawFrame and the manager repainted, against
//   swscale's bilinear scale to BGRA and a cairo paint of each panel.
// Needs the application folder (the default build makes it).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "loop.h"
#include "text.h"
#include "uv2CustMng.h"
#include "uv2Register.h"
#include "uv2Video.h"
#include "v4RatioReporter.h"
#include "vg_resmanager.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;

// Times two jobs, repainting the sample layout and showing three video panels, first through the
// control manager and then as direct cairo, pango and swscale calls. SetUpApp has to succeed
// before a manager is created, because it sets the global application path, the skin archive and
// the control classes that loading relies on. The cairo anchor builds its picture from a few small
// helpers, and its coordinates are written by hand, so a change to the sample layout must be
// repeated in AnchorPaint for the ratio to stay meaningful. Fixtures are made before each timed
// loop, so an iteration is one repaint or one set of video frames.
const fs::path kApp = fs::path(DUNSO_BINARY_DIR) / "app";

// The static runs the setup once per process and remembers the result, so a missing archive makes
// each later caller skip as well. AppPath is set before InitZipSkin, which is given a relative
// path.
bool SetUpApp() {
  static const bool ok = [] {
    if (!fs::exists(kApp / "skin/ui/ui.zip")) return false;
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::SelectLoop(plat::LoopBackend::Manual);
    v4Func.AppPath = plat::FromUtf8(kApp.string() + "/");
    v4Func.IsReleaseMode = true;
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    v2RegisterControls();
    return true;
  }();
  return ok;
}

void BM_SampleRepaint(benchmark::State& state) {
  if (!SetUpApp()) return state.SkipWithError("the application folder is not built");
  Tv2CustMng mng;
  mng.SetMode(v2mControl);
  // Loading stays outside the loop, so only repainting is measured.
  mng.LoadFromZipFile(u"v2sample.xml");
  for (auto _ : state) {
    mng.InvalidateWithObj();
    benchmark::DoNotOptimize(mng.Bitmap().Pixels.data());
  }
}

// ---- the cairo anchor -----------------------------------------------------------------

cairo_surface_t* Png(const std::string& name) {
  static std::map<std::string, cairo_surface_t*> cache;
  // A new name gets a null entry, which means not loaded yet. Only the first paint decodes the
  // files; the surfaces are then kept until the process ends. cairo returns an error surface
  // rather than null on failure, so a failed load is cached too and not retried.
  auto& s = cache[name];
  if (!s) s = cairo_image_surface_create_from_png((kApp / "skin" / name).c_str());
  return s;
}

// Part (sx, sy, w, h) of a picture at (dx, dy), scaled to dw x dh.
void Piece(cairo_t* cr, cairo_surface_t* pic, double sx, double sy, double w, double h, double dx, double dy,
           double dw, double dh) {
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  // The clip is set in destination units before scaling, and keeps the neighbouring parts of the
  // picture from showing around the piece.
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  // From here one unit is one source pixel, so w and h must not be zero. A 60 x 60 part drawn at
  // 100 x 30 is scaled by 1.67 across and 0.5 down.
  cairo_scale(cr, dw / w, dh / h);
  // Shifting the picture by (-sx, -sy) puts its pixel (sx, sy) at the origin, which the translate
  // above has moved to (dx, dy).
  cairo_set_source_surface(cr, pic, -sx, -sy);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Text(cairo_t* cr, PangoLayout* lay, const char* s, double x, double y, int px) {
  PangoFontDescription* fd = pango_font_description_from_string("WenQuanYi Zen Hei");
  // An absolute size is in device units, so px means pixels whatever the font resolution. The
  // layout copies the description, which can therefore be freed right after it is set.
  pango_font_description_set_absolute_size(fd, px * PANGO_SCALE);
  pango_layout_set_font_description(lay, fd);
  pango_font_description_free(fd);
  pango_layout_set_text(lay, s, -1);
  // Pango draws from the top left corner of the layout, so y is the top of the text and not its
  // baseline.
  cairo_move_to(cr, x, y);
  cairo_set_source_rgb(cr, 0, 0, 0);
  pango_cairo_show_layout(cr, lay);
}

// Corners keep their m x m size, edges stretch along one axis and the centre along both. A 100 x
// 24 button with m = 5 gets columns of 5, 90 and 5 and rows of 5, 14 and 5. The picture must be
// larger than 2 * m each way, or the middle part has no size to divide by in Piece.
void NineSlice(cairo_t* cr, cairo_surface_t* p, double l, double t, double w, double h, double m) {
  const double sw = cairo_image_surface_get_width(p), sh = cairo_image_surface_get_height(p);
  const double sx[3] = {0, m, sw - m}, sws[3] = {m, sw - 2 * m, m}, dx[3] = {l, l + m, l + w - m},
               dws[3] = {m, w - 2 * m, m};
  const double sy[3] = {0, m, sh - m}, shs[3] = {m, sh - 2 * m, m}, dy[3] = {t, t + m, t + h - m},
               dhs[3] = {m, h - 2 * m, m};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Piece(cr, p, sx[c], sy[r], sws[c], shs[r], dx[c], dy[r], dws[c], dhs[r]);
}

void Shape(cairo_t* cr, void (*path)(cairo_t*), double r, double g, double b) {
  path(cr);
  cairo_set_source_rgb(cr, r, g, b);
  // The fill keeps the path so that the stroke can outline the same shape; the stroke then clears
  // it for the next one.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// The same drawing as the sample layout, object by object.
void AnchorPaint(cairo_t* cr, PangoLayout* lay) {
  // Covers the whole surface with an opaque colour, so nothing of the previous iteration shows
  // through.
  cairo_set_source_rgb(cr, 0.93, 0.95, 0.97);
  cairo_paint(cr);
  NineSlice(cr, Png("panel.png"), 10, 10, 380, 280, 20);
  Text(cr, lay, "Skinned controls", 24, 18, 16);
  // The caption starts 8 pixels left of the button's middle: for the 100 wide button at 24 that is
  // 24 + 50 - 8 = 66.
  auto button = [&](double x, double y, double w, int frame, const char* cap) {
    NineSlice(cr, Png("button.png"), x, y, w, 24, 5);  // three slices of one frame, and more
    (void)frame;
    Text(cr, lay, cap, x + w / 2 - 8, y + 4, 13);
  };
  button(24, 50, 100, 0, "OK");
  Piece(cr, Png("tb_d.png"), 0, 0, 20, 20, 196, 48, 20, 20);
  button(24, 84, 70, 2, "One");
  button(98, 84, 70, 0, "Two");
  for (double x : {24.0, 160.0, 250.0}) {
    Piece(cr, Png("checkbox.png"), 0, 0, 13, 13, x, 120, 13, 13);
    Text(cr, lay, "Check me", x + 13, 120, 13);
  }
  Piece(cr, Png("tb_0.png"), 0, 0, 120, 20, 24, 146, 120, 20);
  // Covers the first 36 of the 120 pixels just drawn; the next piece starts where it ends, at 24 +
  // 36 = 60.
  Piece(cr, Png("tb_1.png"), 0, 0, 36, 20, 24, 146, 36, 20);
  Piece(cr, Png("tb_d.png"), 0, 0, 20, 20, 60, 146, 20, 20);
  Text(cr, lay, "a link", 160, 146, 13);
  // Vertical text, drawn as one call per character, 17 pixels apart.
  Text(cr, lay, "竖", 350, 50, 13);
  Text(cr, lay, "排", 350, 67, 13);
  Text(cr, lay, "Text", 27, 179, 37);  // shadow
  Text(cr, lay, "Text", 24, 176, 37);
  Piece(cr, Png("tb_d.png"), 0, 0, 20, 20, 410, 10, 20, 20);
  // Ten tiles: rows at y = 10 and 30, columns at x = 440 to 520.
  for (int y = 10; y < 50; y += 20)
    for (int x = 440; x < 540; x += 20) Piece(cr, Png("tb_d.png"), 0, 0, 20, 20, x, y, 20, 20);
  cairo_save(cr);
  // The origin moves to the centre of the piece, which is then drawn from (-60, -10), so it turns
  // about its own middle. With y pointing down, a negative angle turns it counter-clockwise.
  cairo_translate(cr, 720, 180);
  cairo_rotate(cr, -20 * M_PI / 180);
  Piece(cr, Png("tb_1.png"), 0, 0, 120, 20, -60, -10, 120, 20);
  cairo_restore(cr);
  Piece(cr, Png("panel.png"), 0, 0, 60, 60, 490, 60, 100, 30);
  Piece(cr, Png("a_3.png"), 180, 0, 30, 30, 600, 64, 30, 30);
  Piece(cr, Png("SmallAnimal.png"), 0, 64, 32, 32, 640, 62, 32, 32);
  // Source column and row both advance with i, so the three cards lie on a diagonal of the
  // picture; they are placed 74 apart, leaving gaps of 4.
  for (int i = 0; i < 3; ++i) Piece(cr, Png("poker.png"), 70 * i, 100 * i, 70, 100, 410 + 74 * i, 100, 70, 100);
  Piece(cr, Png("a_3.png"), 0, 0, 30, 30, 640, 110, 30, 30);
  Piece(cr, Png("SmallAnimal.png"), 0, 0, 32, 32, 680, 106, 32, 32);
  Piece(cr, Png("ProgressH.png"), 0, 0, 132, 12, 410, 210, 132, 12);
  Piece(cr, Png("ProgressV.png"), 0, 60, 12, 40, 760, 170, 12, 40);
  // 24 digits in two rows: the first 13 from b_number.png at y = 230, the other 11 from num.png at
  // y = 260. For i = 13 the digit is 3, cut at x = 60 and drawn at x = 410.
  for (int i = 0; i < 9 + 2 + 2 + 8 + 3; ++i)
    Piece(cr, Png(i < 13 ? "b_number.png" : "num.png"), (i % 10) * 20, 0, 20, 24, 410 + (i % 13) * 20,
          i < 13 ? 230 : 260, 20, 24);
  cairo_rectangle(cr, 10.5, 310.5, 139, 89);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_stroke(cr);
  Shape(cr, [](cairo_t* c) {
    cairo_new_sub_path(c);
    // Four corner arcs of radius 16, with cairo adding the straight sides between them; the box
    // spans 170 to 310 by 310 to 400.
    cairo_arc(c, 186, 326, 16, M_PI, 1.5 * M_PI);
    cairo_arc(c, 294, 326, 16, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(c, 294, 384, 16, 0, 0.5 * M_PI);
    cairo_arc(c, 186, 384, 16, 0.5 * M_PI, M_PI);
    cairo_close_path(c);
  }, 0.6, 0.7, 0.9);
  Shape(cr, [](cairo_t* c) {
    // The unit circle becomes an ellipse with radii 70 and 45. The path outlives the restore,
    // while the scale does not, so the outline is stroked at an even width.
    cairo_save(c);
    cairo_translate(c, 400, 355);
    cairo_scale(c, 70, 45);
    cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(c);
  }, 0.9, 0.7, 0.3);
  Shape(cr, [](cairo_t* c) {
    cairo_save(c);
    cairo_translate(c, 590, 400);
    cairo_scale(c, 100, 90);
    // The outer arc runs from the top (590, 310) to the left (490, 400). The inner one, at 0.82
    // and 0.8 of its radii, comes back from (508, 400) to (590, 328), and closing the path makes a
    // quarter band.
    cairo_arc_negative(c, 0, 0, 1, 1.5 * M_PI, M_PI);
    cairo_scale(c, 0.82, 0.8);
    cairo_arc(c, 0, 0, 1, M_PI, 1.5 * M_PI);
    cairo_restore(c);
    cairo_close_path(c);
  }, 0.6, 0.75, 0.95);
  Shape(cr, [](cairo_t* c) {
    cairo_save(c);
    cairo_translate(c, 710, 340);
    cairo_scale(c, 80, 30);
    cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(c);
  }, 1, 1, 1);
  Shape(cr, [](cairo_t* c) {
    cairo_save(c);
    cairo_translate(c, 80, 460);
    cairo_scale(c, 70, 40);
    // Going in the negative direction from 0 to M_PI passes over the top, so this is the upper
    // half of the ellipse; closing it draws the flat base at y = 460.
    cairo_arc_negative(c, 0, 0, 1, 0, M_PI);
    cairo_restore(c);
    cairo_close_path(c);
  }, 0.95, 0.8, 0.45);
  cairo_rectangle(cr, 170, 440, 300, 4);
  cairo_set_source_rgb(cr, 0, 1, 1);
  cairo_fill(cr);
  Piece(cr, Png("vol.png"), 0, 0, 60, 8, 490, 440, 60, 8);
  // The part of vol.png that starts at x = 60 covers the first 37 of the 60 pixels drawn above.
  Piece(cr, Png("vol.png"), 60, 0, 37, 8, 490, 440, 37, 8);
  Piece(cr, Png("panel.png"), 0, 0, 60, 60, 620, 420, 160, 120);
}

void BM_SampleCairo(benchmark::State& state) {
  if (!SetUpApp()) return state.SkipWithError("the application folder is not built");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
  cairo_t* cr = cairo_create(s);
  PangoLayout* lay = pango_cairo_create_layout(cr);
  for (auto _ : state) {
    AnchorPaint(cr, lay);
    // Finishes any pending drawing before the pixels are read directly.
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  g_object_unref(lay);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// ---- video panels ---------------------------------------------------------------------

constexpr int kFw = 320, kFh = 240, kPw = 640, kPh = 480, kPanels = 3;

std::vector<Byte> Frame(int seed) {
  std::vector<Byte> f(std::size_t(kFw) * kFh * 3);
  // Neighbouring bytes differ little, and the cast wraps the value at 256. The seed shifts the
  // pattern: seed 1 starts at 13 >> 3 = 1 and seed 2 at 26 >> 3 = 3, so the two frames differ.
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = Byte((i * 7 + std::size_t(seed) * 13) >> 3);
  return f;
}

void BM_VideoPanels(benchmark::State& state) {
  if (!SetUpApp()) return state.SkipWithError("the application folder is not built");
  Tv2CustMng mng;
  mng.SetMode(v2mControl);
  mng.SetBounds(0, 0, kPw * kPanels, kPh);
  mng.SetVisible(true);
  std::vector<Tv2Video*> panels;
  for (int i = 0; i < kPanels; ++i) {
    auto* v = new Tv2Video(&mng);
    v->SetDispRect({i * kPw, 0, (i + 1) * kPw, kPh});
    v->SetSkinFileName(u"panel.png");
    panels.push_back(v);
  }
  const std::vector<Byte> frames[2] = {Frame(1), Frame(2)};
  int n = 0;
  for (auto _ : state) {
    // The lowest bit of n alternates the two frames, so each pass brings new content to all
    // panels. Rows are packed, with a stride of 320 * 3 = 960 bytes.
    for (Tv2Video* v : panels) v->DrawFrame({frames[n & 1].data(), kFw, kFh, kFw * 3}, kPw, kPh);
    // One repaint serves all three panels. The loop is not paced, so at 25 frames a second the
    // time per iteration compares with a budget of 40 ms.
    mng.InvalidateWithObj();
    ++n;
  }
}

void BM_VideoSwscale(benchmark::State& state) {
  // One context serves all panels because their sizes and formats are the same. BGRA is the byte
  // order of cairo's 32-bit pixels on a little-endian machine.
  SwsContext* sws = sws_getContext(kFw, kFh, AV_PIX_FMT_BGR24, kPw, kPh, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPw * kPanels, kPh);
  cairo_t* cr = cairo_create(screen);
  std::vector<std::vector<Byte>> out(kPanels, std::vector<Byte>(std::size_t(kPw) * kPh * 4));
  const std::vector<Byte> frames[2] = {Frame(1), Frame(2)};
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPanels; ++i) {
      const uint8_t* src[1] = {frames[n & 1].data()};
      const int srcStride[1] = {kFw * 3};
      uint8_t* dst[1] = {out[std::size_t(i)].data()};
      const int dstStride[1] = {kPw * 4};
      sws_scale(sws, src, srcStride, 0, kFh, dst, dstStride);
      // Wraps the scaled buffer without copying it. RGB24 ignores the fourth byte, so the paint
      // replaces pixels instead of blending them.
      cairo_surface_t* pic =
          cairo_image_surface_create_for_data(out[std::size_t(i)].data(), CAIRO_FORMAT_RGB24, kPw, kPh, kPw * 4);
      cairo_set_source_surface(cr, pic, i * kPw, 0);
      cairo_paint(cr);
      // Drops only this reference; cr holds its own until another source is set or it is
      // destroyed, so the buffers in out must outlive cr.
      cairo_surface_destroy(pic);
    }
    cairo_surface_flush(screen);
    ++n;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(screen);
  sws_freeContext(sws);
}

BENCHMARK(BM_SampleRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoPanels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoSwscale)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Without the application folder the skipped runs leave no time behind, so their ratio lines are
  // left out.
  return RunWithRatios(argc, argv,
                       {{"v2_sample_repaint", {"BM_SampleRepaint", "BM_SampleCairo"}},
                        {"v2_video_panels_25fps", {"BM_VideoPanels", "BM_VideoSwscale"}}});
}

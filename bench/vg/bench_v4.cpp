// The picture control set against bare cairo:
// - the window background of a 1,000 x 700 window resized a step at a time
//   (the nine-slice rebuild, the form's region and the repaint) against
//   cairo stretching the same picture nine-slice to the same size and
//   painting it on a window-sized surface;
// - a 12-glyph number changing its value (build and repaint) against
//   cairo painting the same glyphs from the strip;
// - a large panel moved a pixel at a time (it rebuilds on every move, a
//   rebuild with the same result being skipped) against a plain picture
//   object of the same picture moved the same way.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "v4RatioReporter.h"
#include "vg_control.h"
#include "vg_resmanager.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_v4num.h"
#include "vg_v4panel.h"

namespace {

constexpr int kWinW = 1000, kWinH = 700;
constexpr int kPanel = 120, kMargin = 50;
constexpr int kGlyphW = 16, kGlyphH = 24, kGlyphs = 12;

// A program folder with the pictures: a 120 x 120 panel with a different
// colour in each of its nine parts and a strip of ten digit glyphs.
struct TPictures {
  TPictures() {
    dir = std::filesystem::temp_directory_path() / ("bench_vgv4_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "skin");
    TvgBitmap panel(kPanel, kPanel);
    for (int y = 0; y < kPanel; ++y)
      for (int x = 0; x < kPanel; ++x) {
        const int part = (x < kMargin ? 0 : x < kPanel - kMargin ? 1 : 2) + 3 * (y < kMargin ? 0 : y < kPanel - kMargin ? 1 : 2);
        panel.ScanLine(y)[x] = 0xFF000000u | std::uint32_t(part * 28) << 16 | std::uint32_t(x * 2) << 8 | std::uint32_t(y * 2);
      }
    panel.SaveToFile(plat::Utf8ToAnsi((dir / "skin" / "panel.png").string()));
    TvgBitmap digits(kGlyphW * 10, kGlyphH);
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW * 10; ++x)
        digits.ScanLine(y)[x] = (x % kGlyphW) > 2 && (y % 5) ? 0xFF000000u | std::uint32_t(x / kGlyphW * 25) << 8 : 0;
    digits.SaveToFile(plat::Utf8ToAnsi((dir / "skin" / "digits.png").string()));
    v4Func.AppPath = plat::FromUtf8(dir.string() + "/");
    vgResManager().Init(v4Func.AppPath + u"skin\\");
  }
  ~TPictures() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TPictures& Pictures() {
  static TPictures p;
  return p;
}

// A headless scene on a form that draws into its own buffer.
struct TBenchScene {
  TBenchScene(int w, int h) {
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    Pictures();
    form = std::make_unique<plat::Form>();
    form->SetBounds(0, 0, w, h);
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, w, h);
    scene->SetOnFlush([](TvgCustomScene*) {});
    root = new TvgBackground(nullptr);
    scene->AddObject(root);
    root->SetBounds(0, 0, Single(w), Single(h));
    scene->SetParent(form.get());
  }
  ~TBenchScene() {
    scene.reset();
    form.reset();
  }
  void Draw() { scene->DrawUpdateRects(); }
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TvgScene> scene;
  TvgBackground* root = nullptr;
};

// The size of step i of the resize walk: down 200 pixels a pixel at a time
// and back.
Single Step(int i, int from) {
  const int k = i % 400;
  return Single(from - (k < 200 ? k : 400 - k));
}

void BM_WindowBackgroundResize(benchmark::State& st) {
  TBenchScene s(kWinW, kWinH);
  auto* bg = new TvgWindowBackground(nullptr);
  s.root->AddObject(bg);
  bg->SetBounds(0, 0, kWinW, kWinH);
  bg->Setv4ResName(u"skin\\panel.png");
  bg->Loaded();
  s.Draw();
  int i = 0;
  for (auto _ : st) {
    ++i;
    bg->SetBounds(0, 0, Step(i, kWinW), Step(i, kWinH));
    s.Draw();
  }
  benchmark::DoNotOptimize(bg->BuildCount());
}
BENCHMARK(BM_WindowBackgroundResize)->Unit(benchmark::kMicrosecond);

// A cairo surface of the panel picture.
cairo_surface_t* PanelSurface() {
  TvgBitmap* pic = nullptr;
  vgResManager().Get(u"skin\\panel.png", pic);
  auto* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanel, kPanel);
  cairo_surface_flush(surf);
  for (int y = 0; y < kPanel; ++y)
    std::memcpy(cairo_image_surface_get_data(surf) + y * cairo_image_surface_get_stride(surf),
                pic->ScanLine(y), kPanel * 4);
  cairo_surface_mark_dirty(surf);
  return surf;
}

void BM_CairoNineSlice(benchmark::State& st) {
  Pictures();
  cairo_surface_t* pic = PanelSurface();
  cairo_surface_t* win = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWinW, kWinH);
  cairo_t* wcr = cairo_create(win);
  int i = 0;
  for (auto _ : st) {
    ++i;
    const int w = int(Step(i, kWinW)), h = int(Step(i, kWinH));
    cairo_surface_t* pane = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(pane);
    const double sx[4] = {0, kMargin, kPanel - kMargin, kPanel}, dx[4] = {0, kMargin, double(w - kMargin), double(w)};
    const double sy[4] = {0, kMargin, kPanel - kMargin, kPanel}, dy[4] = {0, kMargin, double(h - kMargin), double(h)};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        cairo_save(cr);
        cairo_rectangle(cr, dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]);
        cairo_clip(cr);
        cairo_translate(cr, dx[c], dy[r]);
        cairo_scale(cr, (dx[c + 1] - dx[c]) / (sx[c + 1] - sx[c]), (dy[r + 1] - dy[r]) / (sy[r + 1] - sy[r]));
        cairo_set_source_surface(cr, pic, -sx[c], -sy[r]);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
      }
    cairo_destroy(cr);
    cairo_set_source_rgb(wcr, 1, 1, 1);
    cairo_paint(wcr);
    cairo_set_source_surface(wcr, pane, 0, 0);
    cairo_paint(wcr);
    cairo_surface_flush(win);
    cairo_surface_destroy(pane);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(win));
  }
  cairo_destroy(wcr);
  cairo_surface_destroy(win);
  cairo_surface_destroy(pic);
}
BENCHMARK(BM_CairoNineSlice)->Unit(benchmark::kMicrosecond);

constexpr double kValues[2] = {123456789012.0, 210987654321.0};

void BM_NumValueChange(benchmark::State& st) {
  TBenchScene s(400, 100);
  auto* n = new TvgNum(nullptr);
  s.root->AddObject(n);
  n->SetBounds(10, 10, kGlyphW * kGlyphs, kGlyphH);
  n->SetAlignment(taLeftJustify);
  n->Setv4ResName(u"skin\\digits.png");
  s.Draw();
  int i = 0;
  for (auto _ : st) {
    n->SetValue(kValues[++i & 1]);
    s.Draw();
  }
}
BENCHMARK(BM_NumValueChange)->Unit(benchmark::kMicrosecond);

void BM_CairoGlyphs(benchmark::State& st) {
  Pictures();
  TvgBitmap* pic = nullptr;
  vgResManager().Get(u"skin\\digits.png", pic);
  const int sw = kGlyphW * 10;
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, kGlyphH);
  for (int y = 0; y < kGlyphH; ++y)
    std::memcpy(cairo_image_surface_get_data(strip) + y * cairo_image_surface_get_stride(strip), pic->ScanLine(y),
                std::size_t(sw) * 4);
  cairo_surface_mark_dirty(strip);
  cairo_surface_t* win = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_t* cr = cairo_create(win);
  int i = 0;
  for (auto _ : st) {
    const std::string text = std::to_string(static_cast<long long>(kValues[++i & 1]));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 10, 10, kGlyphW * kGlyphs, kGlyphH);
    cairo_fill(cr);
    for (std::size_t k = 0; k < text.size(); ++k) {
      const double x = 10 + double(k) * kGlyphW;
      cairo_set_source_surface(cr, strip, x - (text[k] - '0') * kGlyphW, 10);
      cairo_rectangle(cr, x, 10, kGlyphW, kGlyphH);
      cairo_fill(cr);
    }
    cairo_surface_flush(win);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(win));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(win);
  cairo_surface_destroy(strip);
}
BENCHMARK(BM_CairoGlyphs)->Unit(benchmark::kMicrosecond);

// Moves the object a pixel at a time to the right and back.
template <class T>
void MoveLoop(benchmark::State& st, TBenchScene& s, T* o) {
  s.Draw();
  int i = 0;
  for (auto _ : st) {
    ++i;
    o->Position()->SetX(Single((i % 100) < 50 ? i % 50 : 50 - i % 50));
    s.Draw();
  }
}

void BM_PanelMove(benchmark::State& st) {
  TBenchScene s(kWinW, kWinH);
  auto* p = new TvgPngPanel(nullptr);
  s.root->AddObject(p);
  p->SetBounds(0, 0, kWinW - 100, kWinH - 100);
  p->Setv4ResName(u"skin\\panel.png");
  MoveLoop(st, s, p);
}
BENCHMARK(BM_PanelMove)->Unit(benchmark::kMicrosecond);

void BM_ImageMove(benchmark::State& st) {
  TBenchScene s(kWinW, kWinH);
  // The same stretched picture, shown by a plain picture object.
  TvgPngPanel maker(nullptr);
  maker.SetBounds(0, 0, kWinW - 100, kWinH - 100);
  maker.Setv4ResName(u"skin\\panel.png");
  auto* im = new TvgImage4(nullptr);
  s.root->AddObject(im);
  im->SetBounds(0, 0, kWinW - 100, kWinH - 100);
  im->SetBitmap(maker.Bitmap());
  MoveLoop(st, s, im);
}
BENCHMARK(BM_ImageMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"window_background_1000x700_resize_vs_cairo_nine_slice",
                         {"BM_WindowBackgroundResize", "BM_CairoNineSlice"}},
                        {"num_12_glyphs_value_change_vs_cairo_glyphs", {"BM_NumValueChange", "BM_CairoGlyphs"}},
                        {"panel_move_vs_image_move", {"BM_PanelMove", "BM_ImageMove"}}});
}

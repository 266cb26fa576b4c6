// The standard controls against bare cairo and pango loops:
// - a 10,000-item list box at 300 x 400 scrolled a row at a time (scroll,
//   then draw what changed) against cairo and pango drawing the same rows
//   that show, on a surface of the same size;
// - a keystroke in a memo of 1,200 characters (insert, rewrap, repaint, and
//   the Backspace that takes it back) against pango laying out and drawing
//   that text twice, at the memo's width;
// and the time to fill the list with its 10,000 items in one update bracket.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "v4RatioReporter.h"
#include "vg_control.h"
#include "vg_listbox.h"
#include "vg_memo.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"

namespace {

constexpr int kItems = 10000;
constexpr int kListW = 300, kListH = 400;
constexpr int kRow = 19;
constexpr int kMemoW = 300, kMemoH = 200;

std::string ItemText(int i) { return "item number " + std::to_string(i) + " of the list"; }

// A headless scene that draws into its own buffer.
struct TBenchScene {
  TBenchScene(int w, int h) {
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, w, h);
    scene->SetOnFlush([](TvgCustomScene*) {});
    root = new TvgBackground(nullptr);
    root->Fill()->SetStyle(vgBrushSolid);
    root->Fill()->SetSolidColor(0xFFFFFFFFu);
    scene->AddObject(root);
    root->SetBounds(0, 0, static_cast<Single>(w), static_cast<Single>(h));
  }
  void Draw() {
    scene->DrawUpdateRects();
  }
  std::unique_ptr<TvgScene> scene;
  TvgBackground* root = nullptr;
};

// A cairo surface with one pango layout in the controls' font, for the
// anchors.
struct TPangoSurface {
  TPangoSurface(int w, int h) : buf(static_cast<std::size_t>(w) * h) {
    surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()), CAIRO_FORMAT_ARGB32, w,
                                               h, w * 4);
    cr = cairo_create(surf);
    layout = pango_cairo_create_layout(cr);
    fd = pango_font_description_from_string("Tahoma");
    pango_font_description_set_absolute_size(fd, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
  }
  ~TPangoSurface() {
    pango_font_description_free(fd);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
  }
  TPangoSurface(const TPangoSurface&) = delete;
  TPangoSurface& operator=(const TPangoSurface&) = delete;
  std::vector<std::uint32_t> buf;
  cairo_surface_t* surf = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* fd = nullptr;
};

double gFillMs = 0;

void BM_ListScrollStep(benchmark::State& st) {
  TBenchScene s(kListW, kListH);
  auto* list = new TvgListBox(nullptr);
  s.root->AddObject(list);
  list->SetBounds(0, 0, kListW, kListH);
  const auto t0 = std::chrono::steady_clock::now();
  list->BeginUpdate();
  for (int i = 0; i < kItems; ++i) list->Add(plat::FromUtf8(ItemText(i)), i);
  list->EndUpdate();
  gFillMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  s.scene->AddUpdateRect({0, 0, kListW, kListH});
  s.Draw();
  Single offset = 0;
  const Single end = static_cast<Single>(kItems * kRow - kListH);
  for (auto _ : st) {
    offset += kRow;
    if (offset > end) offset = 0;
    list->ScrollTo(offset);
    s.Draw();
  }
  benchmark::DoNotOptimize(s.scene->DrawCount());
}
BENCHMARK(BM_ListScrollStep)->Unit(benchmark::kMicrosecond);

// The rows that show at each step, drawn by hand: background, frame, and
// one pango layout per row.
void BM_CairoPangoRows(benchmark::State& st) {
  TPangoSurface p(kListW, kListH);
  cairo_t* cr = p.cr;
  int offset = 0;
  const int end = kItems * kRow - kListH;
  for (auto _ : st) {
    offset += kRow;
    if (offset > end) offset = 0;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
    cairo_rectangle(cr, 0.5, 0.5, kListW - 1, kListH - 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int i = offset / kRow; i * kRow < offset + kListH && i < kItems; ++i) {
      const std::string t = ItemText(i);
      pango_layout_set_text(p.layout, t.c_str(), static_cast<int>(t.size()));
      cairo_move_to(cr, 4, 1 + i * kRow - offset);
      pango_cairo_show_layout(cr, p.layout);
    }
    cairo_surface_flush(p.surf);
    benchmark::DoNotOptimize(p.buf.data());
  }
}
BENCHMARK(BM_CairoPangoRows)->Unit(benchmark::kMicrosecond);

UnicodeString MemoText() {
  std::string t;
  const char* words[] = {"room", "gift", "chat", "microphone", "welcome", "to", "the", "broadcast", "tonight"};
  for (int i = 0; t.size() < 1200; ++i) {
    t += words[i % 9];
    t += ' ';
  }
  t.resize(1200);
  return plat::FromUtf8(t);
}

void BM_MemoKeystroke(benchmark::State& st) {
  TBenchScene s(kMemoW, kMemoH);
  auto* memo = new TvgMemo(nullptr);
  s.root->AddObject(memo);
  memo->SetBounds(0, 0, kMemoW, kMemoH);
  memo->SetText(MemoText());
  memo->SetFocus();
  memo->SetSelStart(600);
  s.scene->AddUpdateRect({0, 0, kMemoW, kMemoH});
  s.Draw();
  for (auto _ : st) {
    Word key = 0;
    WideChar ch = u'x';
    memo->KeyDown(key, ch, {});
    s.Draw();
    key = 8;
    ch = 0;
    memo->KeyDown(key, ch, {});
    s.Draw();
  }
  benchmark::DoNotOptimize(memo->Text().size());
}
BENCHMARK(BM_MemoKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PangoMemoText(benchmark::State& st) {
  TPangoSurface p(kMemoW, kMemoH);
  pango_layout_set_width(p.layout, (kMemoW - 22) * PANGO_SCALE);
  pango_layout_set_wrap(p.layout, PANGO_WRAP_WORD_CHAR);
  std::string text = plat::ToUtf8(MemoText());
  std::string typed = text;
  typed.insert(600, "x");
  for (auto _ : st) {
    for (const std::string* t : {&typed, &text}) {
      pango_layout_set_text(p.layout, t->c_str(), static_cast<int>(t->size()));
      cairo_set_source_rgb(p.cr, 1, 1, 1);
      cairo_paint(p.cr);
      cairo_set_source_rgb(p.cr, 0, 0, 0);
      cairo_move_to(p.cr, 3, 2);
      pango_cairo_show_layout(p.cr, p.layout);
      cairo_surface_flush(p.surf);
    }
    benchmark::DoNotOptimize(p.buf.data());
  }
}
BENCHMARK(BM_PangoMemoText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc = RunWithRatios(argc, argv,
                               {{"listbox_10000_scroll_step_vs_cairo_pango_rows",
                                 {"BM_ListScrollStep", "BM_CairoPangoRows"}},
                                {"memo_1200_keystroke_vs_pango_layout",
                                 {"BM_MemoKeystroke", "BM_PangoMemoText"}}});
  std::printf("listbox_fill_10000_items_ms %.1f\n", gFillMs);
  return rc;
}

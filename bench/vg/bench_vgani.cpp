// The animation timer with 1,000 running animations, each storing its value
// through a property set by name, against a bare loop doing the same easing
// and stores; and a full repaint of a 300-object tree against bare cairo
// filling the same 300 rectangles.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "v4RatioReporter.h"
#include "vg_animation.h"
#include "vg_canvas.h"
#include "vg_visual.h"
#include "../../tests/libs/vg_vcl/vg_fake_scene.h"

namespace {

class TTarget : public TvgObject {
  VG_CLASS(TTarget)
 public:
  using TvgObject::TvgObject;
  Single Level() const { return FLevel; }
  void SetLevel(Single v) { FLevel = v; }
  Single FLevel = 0;
};

}  // namespace

// The string "Level" is the key TFloatAni binds by, so a rename here has to be made in ApplyFrame
// too.
VG_CLASS_BEGIN(TTarget, TvgObject)
  P::Prop("Level", &Self::Level, &Self::SetLevel),
VG_CLASS_END

namespace {

// A float animation as the property animations write theirs: the property
// named once, its accessor resolved on the first frame.
class TFloatAni : public TvgAnimation {
 public:
  using TvgAnimation::TvgAnimation;
  void ApplyFrame() override {
    // Binding waits for the first frame because it needs Parent(): the animation must already sit
    // under an object that has a "Level" property.
    if (!acc.Bound()) acc.Bind(*Parent(), "Level");
    acc.SetFloat(start + (stop - start) * EasedProgress());
  }
  TvgPropAccessor acc;
  Single start = 0, stop = 100;
};


constexpr int kAnimations = 1000;

void BM_AniTimer(benchmark::State& st) {
  // Virtual time and the manual loop leave the pace to the benchmark, which advances the clock and
  // calls the timer itself.
  plat::UseVirtualClock(10000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  TRecordingScene scene;
  TTarget root(nullptr);
  root.BindScene(&scene);
  for (int i = 0; i < kAnimations; ++i) {
    auto* t = new TTarget(nullptr);
    root.AddObject(t);
    auto* a = new TFloatAni(nullptr);
    t->AddObject(a);
    // Durations run from 0.5 s to 1.499 s, so the animations don't all turn round on the same
    // tick.
    a->SetDuration(0.5f + 0.001f * static_cast<Single>(i));
    a->SetLoop(true);
    a->SetAutoReverse(true);
    a->SetInterpolation(static_cast<TvgInterpolationType>(i % 11));
    a->Start();
  }
  TvgAniThread* timer = vgAniThread();
  for (auto _ : st) {
    // The clock has to move before the tick. The 33 ms equal dt in BM_BareAniLoop; change both
    // together or the two loops no longer do the same work.
    plat::AdvanceVirtualClock(33);
    timer->DoSyncTimer();
  }
  benchmark::DoNotOptimize(static_cast<TTarget*>(root.Children(0))->FLevel);
  // The animations go while their timer still exists, then the timer, then the virtual clock. The
  // library may call this function several times, so each run has to leave the global state as it
  // found it.
  root.DeleteChildren();
  vgAniThreadFree();
  plat::UseSystemClock();
}
BENCHMARK(BM_AniTimer);

// The same clock arithmetic, easing and stores without the framework.
void BM_BareAniLoop(benchmark::State& st) {
  struct Item {
    Single time = 0, duration = 0, level = 0;
    bool inverse = false;
    TvgInterpolationType interp = vgInterpolationLinear;
  };
  std::vector<Item> items(kAnimations);
  for (int i = 0; i < kAnimations; ++i) {
    items[static_cast<std::size_t>(i)].duration = 0.5f + 0.001f * static_cast<Single>(i);
    items[static_cast<std::size_t>(i)].interp = static_cast<TvgInterpolationType>(i % 11);
  }
  const Single dt = 0.033f;
  for (auto _ : st) {
    // Walks from last to first; the test comes before the decrement, so the unsigned index ends at
    // 0 without wrapping.
    for (std::size_t i = items.size(); i-- > 0;) {
      Item& it = items[i];
      it.time += it.inverse ? -dt : dt;
      // Clamps at both ends and turns round: with duration 0.5 the 15th step reaches 0.495, the
      // 16th would be 0.528 and becomes 0.5, and the next goes down to 0.467.
      if (it.time >= it.duration) it.time = it.duration, it.inverse = true;
      else if (it.time <= 0) it.time = 0, it.inverse = false;
      it.level = 100 * static_cast<Single>(vgInterpolate(it.interp, vgAnimationIn, it.time, 0, 1, it.duration));
    }
    benchmark::DoNotOptimize(items.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareAniLoop);

constexpr int kW = 800, kH = 600, kObjects = 300;

class TBox : public TvgVisualObject {
 public:
  explicit TBox(TvgColor c) : TvgVisualObject(nullptr), color(c) {}
  void Paint() override {
    TvgCanvas* cv = Canvas();
    cv->Fill()->SetSolidColor(color);
    cv->FillRect(LocalRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
  }
  TvgColor color;
};

// Spreads the boxes while keeping them inside the canvas: x is at most 739 and the width at most
// 59, y at most 559 and the height at most 39. For i = 25 this gives {185, 205, 230, 240}.
TvgRect BoxRect(int i) {
  const Single x = static_cast<Single>((i * 37) % (kW - 60)), y = static_cast<Single>((i * 53) % (kH - 40));
  return {x, y, x + 40 + static_cast<Single>(i % 20), y + 30 + static_cast<Single>(i % 10)};
}
// Multiplicative hash for well-spread colours, shifted below the opaque alpha byte: i = 1 gives
// 0xFF9E3779.
TvgColor BoxColor(int i) { return 0xFF000000u | (static_cast<TvgColor>(i) * 2654435761u >> 8); }

void BM_TreeRepaint(benchmark::State& st) {
  auto canvas = vgCreateBufferedCanvas(kW, kH);
  TRecordingScene scene;
  // The scene holds a raw pointer; canvas is declared first and so outlives both scene and root.
  scene.canvas = canvas.get();
  TvgVisualObject root(nullptr);
  root.SetBounds(0, 0, kW, kH);
  root.BindScene(&scene);
  // Twenty groups of fifteen, so clipping and nesting take part.
  TvgVisualObject* group = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    const TvgRect r = BoxRect(i);
    auto* b = new TBox(BoxColor(i));
    // True for i = 0, so group is set before the first child needs it. A group box fills the
    // canvas and covers the groups painted before it.
    if (i % 15 == 0) {
      root.AddObject(b);
      b->SetBounds(0, 0, kW, kH);
      b->color = 0xFF202020u;
      group = b;
      continue;
    }
    group->AddObject(b);
    b->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  scene.updates = {{0, 0, kW, kH}};
  for (auto _ : st) {
    canvas->BeginScene();
    root.PaintChildren();
    canvas->EndScene();
    benchmark::DoNotOptimize(canvas->BufferBits()[0]);
  }
}
BENCHMARK(BM_TreeRepaint);

void BM_BareCairoPaint(benchmark::State& st) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(s);
  for (auto _ : st) {
    for (int i = 0; i < kObjects; ++i) {
      const bool group = i % 15 == 0;
      // Same order, rectangles and colours as BM_TreeRepaint, including the full-size group boxes,
      // so both fill the same pixels.
      const TvgRect r = group ? TvgRect{0, 0, kW, kH} : BoxRect(i);
      const TvgColor c = group ? 0xFF202020u : BoxColor(i);
      cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
      cairo_rectangle(cr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      cairo_fill(cr);
    }
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s)[0]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_BareCairoPaint);

}  // namespace

int main(int argc, char** argv) {
  // These strings must match the function names registered with BENCHMARK.
  return RunWithRatios(argc, argv,
                       {{"ani_timer_1000_vs_bare_loop", {"BM_AniTimer", "BM_BareAniLoop"}},
                        {"tree_repaint_300_vs_cairo", {"BM_TreeRepaint", "BM_BareCairoPaint"}}});
}

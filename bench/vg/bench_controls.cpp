// Styled controls against their bare anchors:
// - styling 1,000 controls with a ten-object style (look-up and private
//   copy) against a bare loop building the same 1,000 subtrees by hand;
// - one 400 x 300 cross-fade step of the bitmap animation against cairo
//   painting one surface over another with paint_with_alpha;
// - the CPU an idle styled 800 x 600 scene takes while its caret blinks,
//   against a bare GLib timer repainting that rectangle with cairo as often
//   as the scene draws; the wake-ups per second of each are printed.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "v4RatioReporter.h"
#include "vg_ani.h"
#include "vg_control.h"
#include "vg_objects.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"

namespace {

// ---- Styling ----------------------------------------------------------------------------

// A frame, a face, a highlight with its hover animation, a text, and a row
// of five marks: ten objects.
constexpr const char* kStyleBook = R"(object d: TvgBackground
  object s: TvgRectangle
    ResourceName = 'benchstyle'
    HitTest = False
    Width = 80
    Height = 24
    Fill.Color = '#FFE0E0E0'
    Stroke.Color = '#FF808080'
    xRadius = 3
    yRadius = 3
    object face: TvgRectangle
      ResourceName = 'face'
      HitTest = False
      Align = vaContents
      Fill.Color = '#FFF0F0F0'
      Stroke.Style = vgBrushNone
    end
    object glow: TvgRectangle
      ResourceName = 'glow'
      HitTest = False
      Align = vaContents
      Opacity = 0
      Fill.Color = '#FFC8DCF0'
      object hover: TvgFloatAnimation
        Duration = 0.15
        Trigger = 'IsMouseOver=true'
        StopValue = 0.8
        PropertyName = 'Opacity'
      end
    end
    object text: TvgText
      ResourceName = 'text'
      HitTest = False
      Align = vaClient
      Font.Size = 12
    end
    object m1: TvgRectangle
      HitTest = False
      Width = 4
      Height = 4
    end
    object m2: TvgRectangle
      HitTest = False
      Width = 4
      Height = 4
    end
    object m3: TvgRectangle
      HitTest = False
      Width = 4
      Height = 4
    end
    object m4: TvgRectangle
      HitTest = False
      Width = 4
      Height = 4
    end
    object m5: TvgRectangle
      HitTest = False
      Width = 4
      Height = 4
    end
  end
end
)";

// Shared by both styling benchmarks, so the time per iteration covers the same number of subtrees
// on each side; the index of the last child, 999, is derived from it too.
constexpr int kControls = 1000;

// Puts the process on the virtual clock and the manual loop, then loads the style book. The order
// matters: the style text names its classes as strings, so they are registered first, and the
// source is set before it is loaded.
struct TStyleSetup {
  TStyleSetup() {
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    vgSetDefaultStyleSource(kStyleBook);
    (void)vgLoadDefaultStyle();
  }
};

// Builds 1,000 children of a root in a scene, each made by `make`, and frees
// them again, once an iteration.
template <class Make>
void BuildThousand(benchmark::State& st, Make make) {
  // The library may call a benchmark function several times to settle its iteration count; the
  // static keeps the set-up to one run per instantiation and outside the timed loop. It does not
  // run again later, so the idle benchmark, which switches the clock and the loop for the whole
  // process, has to stay registered after the users of this set-up.
  static TStyleSetup setup;
  TvgScene scene(nullptr);
  for (auto _ : st) {
    auto* root = new TvgVisualObject(nullptr);
    scene.AddObject(root);
    for (int i = 0; i < kControls; ++i) make(root);
    benchmark::DoNotOptimize(root->Children(kControls - 1));
    // Freeing happens inside the timed loop, so both sides pay for tearing down their 1,000
    // subtrees as well as for building them.
    delete root;
  }
}

void BM_StyleControls(benchmark::State& st) {
  BuildThousand(st, [](TvgObject* root) {
    auto* c = new TvgControl(nullptr);
    root->AddObject(c);
    // The name must equal the ResourceName of the outer rectangle in kStyleBook.
    c->SetResource("benchstyle");
  });
}
BENCHMARK(BM_StyleControls)->Unit(benchmark::kMillisecond);

// The same subtrees, written out by hand.
TvgObject* BareSubtree() {
  auto rect = [](TvgColor fill, Single w, Single h) {
    auto* r = new TvgRectangle(nullptr);
    r->SetHitTest(false);
    r->SetWidth(w);
    r->SetHeight(h);
    r->Fill()->SetSolidColor(fill);
    return r;
  };
  auto* s = rect(0xFFE0E0E0u, 80, 24);
  s->Stroke()->SetSolidColor(0xFF808080u);
  s->SetxRadius(3);
  s->SetyRadius(3);
  auto* face = rect(0xFFF0F0F0u, 50, 50);
  face->SetAlign(vaContents);
  face->Stroke()->SetStyle(vgBrushNone);
  s->AddObject(face);
  auto* glow = rect(0xFFC8DCF0u, 50, 50);
  glow->SetAlign(vaContents);
  glow->SetOpacity(0);
  auto* hover = new TvgFloatAnimation(nullptr);
  hover->SetDuration(0.15f);
  hover->SetTrigger("IsMouseOver=true");
  hover->SetStopValue(0.8f);
  hover->SetPropertyName("Opacity");
  glow->AddObject(hover);
  s->AddObject(glow);
  auto* text = new TvgText(nullptr);
  text->SetHitTest(false);
  text->SetAlign(vaClient);
  TvgFont f;
  f.SetSize(12);
  text->SetFont(&f);
  s->AddObject(text);
  for (int i = 0; i < 5; ++i) s->AddObject(rect(0xFFFFFFFFu, 4, 4));
  return s;
}

void BM_BareSubtrees(benchmark::State& st) {
  BuildThousand(st, [](TvgObject* root) {
    // A plain visual object stands where the styled side has its TvgControl, so each of the 1,000
    // entries is one holder plus ten objects on both sides.
    auto* c = new TvgVisualObject(nullptr);
    root->AddObject(c);
    TvgObject* sub = BareSubtree();
    sub->Visual()->SetAlign(vaContents);
    c->AddObject(sub);
    sub->SetStored(false);
  });
}
BENCHMARK(BM_BareSubtrees)->Unit(benchmark::kMillisecond);

// ---- Cross-fade ------------------------------------------------------------------------

constexpr int kFadeW = 400, kFadeH = 300;

// Fills the bitmap with an opaque noise pattern. The unsigned product wraps, the shift keeps its
// upper 24 bits as colour, and the OR sets alpha to 255. For x = 0, y = 0 and seed 1 the product
// is 0x9E3779B1, which gives the pixel 0xFF9E3779.
void FillPicture(TvgBitmap& b, std::uint32_t seed) {
  b.SetSize(kFadeW, kFadeH);
  for (int y = 0; y < kFadeH; ++y)
    for (int x = 0; x < kFadeW; ++x) b.ScanLine(y)[x] = 0xFF000000u | ((x * 613u + y * 37u + seed) * 2654435761u >> 8);
}

void BM_CrossFadeStep(benchmark::State& st) {
  static TStyleSetup setup;
  TvgScene scene(nullptr);
  auto* r = new TvgRectangle(nullptr);
  scene.AddObject(r);
  auto* a = new TvgBitmapAnimation(nullptr);
  r->AddObject(a);
  a->SetPropertyName("Fill.Bitmap.Bitmap");
  a->SetDuration(1);
  // Different seeds make the two pictures differ, so the fade has real blending to do.
  FillPicture(*a->StartValue(), 1);
  FillPicture(*a->StopValue(), 2);
  a->Start();
  Single t = 0;
  for (auto _ : st) {
    // The position climbs by 0.01 and falls back to 0.1 once it reaches 0.9, so it stays short of
    // the duration of 1 and the animation is not run to its end.
    t = t >= 0.9f ? 0.1f : t + 0.01f;
    // The tick takes a time difference, so the current time is subtracted to land on t. When t
    // falls back from about 0.9 to 0.1 the difference is negative, about -0.8.
    a->ProcessTick(0, t - a->CurrentTime());
    if (!a->Running()) a->Start();
    benchmark::DoNotOptimize(r->Fill()->Bitmap()->Bitmap()->StartLine());
  }
}
BENCHMARK(BM_CrossFadeStep);

void BM_CairoPaintWithAlpha(benchmark::State& st) {
  // The surfaces below draw straight into these vectors without copying, so the vectors must not
  // be resized and must outlive the surfaces. ARGB32 holds premultiplied colour; with alpha at 255
  // any colour bits are valid as they are.
  std::vector<std::uint32_t> under(kFadeW * kFadeH), over(kFadeW * kFadeH), out(kFadeW * kFadeH);
  for (std::size_t i = 0; i < under.size(); ++i) {
    under[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    over[i] = 0xFF000000u | static_cast<std::uint32_t>((i + 7) * 2246822519u >> 8);
  }
  auto surf = [](std::vector<std::uint32_t>& v) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(v.data()), CAIRO_FORMAT_ARGB32,
                                               kFadeW, kFadeH, kFadeW * 4);
  };
  cairo_surface_t *su = surf(under), *so = surf(over), *sd = surf(out);
  cairo_t* cr = cairo_create(sd);
  double t = 0;
  for (auto _ : st) {
    t = t >= 0.9 ? 0.1 : t + 0.01;
    // SOURCE overwrites the result of the previous step, so iterations don't build up on each
    // other. OVER with alpha t then gives over * t + under * (1 - t): at t = 0.25 a quarter of the
    // upper picture shows.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, su, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, so, 0, 0);
    cairo_paint_with_alpha(cr, t);
    // Cairo must finish any pending drawing before the buffer is read directly.
    cairo_surface_flush(sd);
    benchmark::DoNotOptimize(out[kFadeW * kFadeH - 1]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(su);
  cairo_surface_destroy(so);
  cairo_surface_destroy(sd);
}
BENCHMARK(BM_CairoPaintWithAlpha);

// ---- Idle scene with a blinking caret ----------------------------------------------------

constexpr int kW = 800, kH = 600;
// Length of the measured window and also the divisor that turns counts into rates per second.
constexpr double kIdleSeconds = 1.0;

// CPU time of all threads of the process; time spent asleep is not counted, which is what makes an
// idle scene measurable.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Voluntary context switches of the process: each is a wait for the next
// event, so their count is the number of wake-ups.
long ContextSwitches() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The prefix is tested at position 0 only, so the nonvoluntary_ctxt_switches line doesn't match.
  // The prefix is 24 characters long, and stol skips the white space before the number. Without
  // such a line the result is 0.
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

struct TIdleResult {
  double wakeupsPerSecond = 0;
  double drawsPerSecond = 0;
};
// Carries results between the two idle benchmarks: the scene's draw rate sets the anchor's timer,
// and the anchor prints both. The scene benchmark therefore has to be registered, and run, first.
TIdleResult gScene, gAnchor;

void BM_IdleStyledScene(benchmark::State& st) {
  // The blink has to run in real time here, because the window below is measured with steady_clock
  // and the loop must truly sleep between events.
  plat::UseSystemClock();
  plat::SelectLoop(plat::LoopBackend::GLib);
  vgAniThreadFree();
  vgRegisterSceneClasses();
  vgUseBuiltInDefaultStyle();
  auto scene = std::make_unique<TvgScene>(nullptr);
  scene->SetBounds(0, 0, kW, kH);
  scene->SetOnFlush([](TvgCustomScene*) {});
  auto* root = new TvgBackground(nullptr);
  scene->AddObject(root);
  root->SetBounds(0, 0, kW, kH);
  const char* styles[] = {"buttonstyle", "checkboxstyle", "textboxstyle", "listboxstyle", "trackbarstyle"};
  TvgControl* edit = nullptr;
  // Five columns by eight rows, one style per column: control 7 sits in column 2, row 1, at (330,
  // 90). The last one ends at (780, 560), inside the scene. Control 2 is the first with
  // textboxstyle and gets the caret, so edit is set once the loop ends.
  for (int i = 0; i < 40; ++i) {
    auto* c = new TvgControl(nullptr);
    root->AddObject(c);
    c->SetBounds(static_cast<Single>(20 + (i % 5) * 155), static_cast<Single>(20 + (i / 5) * 70), 140, 50);
    c->SetResource(styles[i % 5]);
    if (i == 2) edit = c;
  }
  edit->SetCaretPos({20, 4});
  edit->SetCaretSize({2, 16});
  edit->ShowCaretProc();
  // The first full drawing is done before measuring, so the window sees only what the idle scene
  // does by itself.
  scene->AddUpdateRect({0, 0, kW, kH});
  plat::GuiLoop().ProcessPending();
  for (auto _ : st) {
    const std::uint64_t draws = scene->DrawCount();
    const long waits = ContextSwitches();
    const double cpu = CpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kIdleSeconds);
    // The empty callback only serves to wake the loop when the window is over, so that the end
    // condition is looked at even if nothing else is due.
    const plat::TimerId stop = plat::GuiLoop().StartTimer(static_cast<std::uint32_t>(kIdleSeconds * 1000), [] {});
    plat::GuiLoop().RunUntil([&] { return std::chrono::steady_clock::now() >= end; });
    plat::GuiLoop().StopTimer(stop);
    st.SetIterationTime(CpuSeconds() - cpu);
    gScene.wakeupsPerSecond = static_cast<double>(ContextSwitches() - waits) / kIdleSeconds;
    gScene.drawsPerSecond = static_cast<double>(scene->DrawCount() - draws) / kIdleSeconds;
  }
  scene.reset();
  vgAniThreadFree();
}
// The reported time is CPU time, not elapsed time. With a fixed single iteration the run lasts one
// window; otherwise the library would repeat windows until enough of that small CPU time had added
// up.
BENCHMARK(BM_IdleStyledScene)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareGlibRepaint(benchmark::State& st) {
  // As often as the scene draws (at least once a second).
  const double rate = gScene.drawsPerSecond > 1 ? gScene.drawsPerSecond : 10;
  // Milliseconds between repaints, rounded down: 20 draws per second give 50, and 30 give 33.
  const auto interval = static_cast<guint>(1000.0 / rate);
  std::vector<std::uint32_t> buf(kW * kH);
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                           CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  struct TState {
    cairo_surface_t* surface;
    std::uint64_t paints = 0;
  } state{s};
  // A context of its own keeps sources attached to the default GLib context from being dispatched
  // here and counted.
  GMainContext* ctx = g_main_context_new();
  GSource* timer = g_timeout_source_new(interval);
  // The callback gets a pointer to the local state, so the source must be destroyed before this
  // function returns. G_SOURCE_CONTINUE keeps the timer repeating.
  g_source_set_callback(
      timer,
      [](gpointer p) -> gboolean {
        auto* st = static_cast<TState*>(p);
        cairo_t* cr = cairo_create(st->surface);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_rectangle(cr, 0, 0, kW, kH);
        cairo_fill(cr);
        cairo_destroy(cr);
        ++st->paints;
        return G_SOURCE_CONTINUE;
      },
      &state, nullptr);
  g_source_attach(timer, ctx);
  for (auto _ : st) {
    const long waits = ContextSwitches();
    const std::uint64_t paints = state.paints;
    const double cpu = CpuSeconds();
    // Each iteration blocks until the timer is due, so waiting costs a wake-up but no spinning;
    // the end is checked between iterations.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kIdleSeconds);
    while (std::chrono::steady_clock::now() < end) g_main_context_iteration(ctx, TRUE);
    st.SetIterationTime(CpuSeconds() - cpu);
    gAnchor.wakeupsPerSecond = static_cast<double>(ContextSwitches() - waits) / kIdleSeconds;
    gAnchor.drawsPerSecond = static_cast<double>(state.paints - paints) / kIdleSeconds;
  }
  std::printf("wakeups/s idle_styled_scene %.1f (draws/s %.1f); bare_glib_repaint %.1f (paints/s %.1f)\n",
              gScene.wakeupsPerSecond, gScene.drawsPerSecond, gAnchor.wakeupsPerSecond, gAnchor.drawsPerSecond);
  // Destroying detaches the timer from its context and the unref drops the reference held here.
  // The surface goes last, since the callback paints on it.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_unref(ctx);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_BareGlibRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The names must match the reported benchmark names exactly. Fixed iterations and manual time add
// the suffixes to the idle pair, so changing those registrations means changing the names here.
int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                               {{"style_1000_controls_vs_bare_subtrees", {"BM_StyleControls", "BM_BareSubtrees"}},
                                {"crossfade_400x300_vs_cairo_paint_with_alpha",
                                 {"BM_CrossFadeStep", "BM_CairoPaintWithAlpha"}},
                                {"idle_styled_scene_cpu_vs_bare_glib_repaint",
                                 {"BM_IdleStyledScene/iterations:1/manual_time",
                                  "BM_BareGlibRepaint/iterations:1/manual_time"}}});
}

// The scene control's drawing work on a realistic 800x600 scene (twenty
// panels of rounded rectangles, icons and labels, one text with a caret),
// against one full repaint of the same scene:
// - 1,000 small scattered invalidations followed by one loop visit must
//   give exactly one drawing, costing about one full repaint;
// - one step of the caret blink must repaint only the objects under the
//   caret, far below a full repaint. Its instruction count is also taken
//   with callgrind (the program runs itself under valgrind, one drawing
//   per run) when valgrind is installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#if DUNSO_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
constexpr bool kHaveCallgrind = true;
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define RUNNING_ON_VALGRIND 0
constexpr bool kHaveCallgrind = false;
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "proc.h"
#include "v4RatioReporter.h"
#include "vg_animation.h"
#include "vg_objects.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "window.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kInvalidations = 1000;

// Paint calls of every object of the scene, the caret included.
std::uint64_t gPaints = 0;

// A shape that counts its paintings.
template <class Base>
class TCounted final : public Base {
 public:
  explicit TCounted(TComponent* AOwner) : Base(AOwner) {}
  void Paint() override {
    ++gPaints;
    Base::Paint();
  }
};

using TRect = TCounted<TvgRectangle>;
using TText = TCounted<TvgText>;

TvgColor Hashed(std::uint32_t i) { return 0xFF000000u | ((i * 2654435761u) >> 8); }

// The scene, its edit text with a showing caret, and the number of objects
// that can paint.
struct TBenchScene {
  std::unique_ptr<TvgScene> scene;
  TvgText* edit = nullptr;
  int objects = 0;

  TBenchScene() {
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, kW, kH);
    scene->SetOnFlush([](TvgCustomScene*) {});

    auto* root = new TRect(nullptr);
    root->Fill()->SetSolidColor(0xFF2B2F36u);
    root->Stroke()->SetStyle(vgBrushNone);
    scene->AddObject(root);
    ++objects;
    // Twenty panels, each with a title, twelve icons and a caption.
    for (int p = 0; p < 20; ++p) {
      auto* panel = new TRect(nullptr);
      root->AddObject(panel);
      panel->SetBounds(static_cast<Single>((p % 4) * 200 + 6), static_cast<Single>((p / 4) * 120 + 6), 188, 108);
      panel->SetxRadius(6);
      panel->SetyRadius(6);
      panel->Fill()->SetSolidColor(0xFF3A404Au);
      panel->Stroke()->SetSolidColor(0xFF596270u);
      ++objects;
      auto* title = new TText(nullptr);
      panel->AddObject(title);
      title->SetBounds(8, 4, 172, 18);
      title->SetText(u"Room " + std::u16string(1, static_cast<char16_t>(u'A' + p)) + u" \u623F\u95F4");
      title->SetHorzTextAlign(vgTextAlignNear);
      title->Fill()->SetSolidColor(0xFFF0F0F0u);
      ++objects;
      for (int i = 0; i < 12; ++i) {
        auto* icon = new TRect(nullptr);
        panel->AddObject(icon);
        icon->SetBounds(static_cast<Single>(8 + (i % 6) * 29), static_cast<Single>(28 + (i / 6) * 29), 24, 24);
        icon->SetxRadius(3);
        icon->SetyRadius(3);
        icon->Fill()->SetSolidColor(Hashed(static_cast<std::uint32_t>(p * 12 + i)));
        icon->Stroke()->SetStyle(vgBrushNone);
        ++objects;
      }
      auto* caption = new TText(nullptr);
      panel->AddObject(caption);
      caption->SetBounds(8, 86, 172, 18);
      caption->SetText(u"12 users online");
      caption->SetHorzTextAlign(vgTextAlignNear);
      caption->Fill()->SetSolidColor(0xFFB0B8C0u);
      ++objects;
      if (p == 9) edit = caption;
    }
    // The caption of one panel is being edited: its caret shows and blinks.
    edit->SetCaretPos({92, 1});
    edit->SetCaretSize({2, 16});
    edit->ShowCaretProc();
    // The caret is the object's own rectangle: its paintings are counted
    // through the handler called just before it paints.
    edit->Caret()->OnBeforePaint = [](TvgObject*, TvgCanvas*, const TvgRect&) { ++gPaints; };
    ++objects;
    FullRepaint();
  }
  ~TBenchScene() {
    scene.reset();
    vgAniThreadFree();
  }

  std::uint64_t Drawings() const { return scene->DrawCount(); }
  void FullRepaint() {
    scene->AddUpdateRect({0, 0, kW, kH});
    plat::GuiLoop().ProcessPending();
  }
  void Invalidate(const std::vector<TvgRect>& rects) {
    for (const TvgRect& r : rects) scene->AddUpdateRect(r);
    plat::GuiLoop().ProcessPending();
  }
  // One tick of the animation timer; the caret's opacity moves and the
  // scene draws what it touched.
  void CaretTick() { plat::GuiManualLoop().RunFor(33); }
  // One step of the blink: ticks until one draws (the caret moves on every
  // third tick of the timer).
  void CaretStep() {
    for (int i = 0; i < 10; ++i) {
      const std::uint64_t before = Drawings();
      CaretTick();
      if (Drawings() != before) return;
    }
  }
};

// Small rectangles scattered over the whole scene.
std::vector<TvgRect> Scattered() {
  std::vector<TvgRect> rects;
  std::uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return (s >> 8) & 0xFFFF;
  };
  for (int i = 0; i < kInvalidations; ++i) {
    const Single x = static_cast<Single>(next() % (kW - 12)), y = static_cast<Single>(next() % (kH - 12));
    rects.push_back({x, y, x + 4 + static_cast<Single>(next() % 8), y + 4 + static_cast<Single>(next() % 8)});
  }
  return rects;
}

// Drawings and paintings per iteration, shown with each benchmark.
struct TCounts {
  std::uint64_t draws0, paints0;
  explicit TCounts(const TBenchScene& s) : draws0(s.Drawings()), paints0(gPaints) {}
  void Report(benchmark::State& st, const TBenchScene& s) const {
    const double n = static_cast<double>(st.iterations());
    if (n <= 0) return;
    st.counters["drawings"] = static_cast<double>(s.Drawings() - draws0) / n;
    st.counters["painted"] = static_cast<double>(gPaints - paints0) / n;
  }
};

void BM_FullRepaint(benchmark::State& st) {
  TBenchScene s;
  const TCounts c(s);
  for (auto _ : st) s.FullRepaint();
  c.Report(st, s);
}
BENCHMARK(BM_FullRepaint);

void BM_Coalesce1000(benchmark::State& st) {
  TBenchScene s;
  const std::vector<TvgRect> rects = Scattered();
  const TCounts c(s);
  for (auto _ : st) s.Invalidate(rects);
  c.Report(st, s);
}
BENCHMARK(BM_Coalesce1000);

void BM_CaretBlink(benchmark::State& st) {
  TBenchScene s;
  const TCounts c(s);
  for (auto _ : st) s.CaretStep();
  c.Report(st, s);
}
BENCHMARK(BM_CaretBlink);

// What one drawing of each kind does: drawings and objects painted.
struct TWork {
  std::uint64_t drawings, painted;
};
template <class F>
TWork Measure(TBenchScene& s, F&& step) {
  const std::uint64_t d = s.Drawings(), p = gPaints;
  step();
  return {s.Drawings() - d, gPaints - p};
}

void PrintChecks() {
  TBenchScene s;
  const TWork full = Measure(s, [&] { s.FullRepaint(); });
  const std::vector<TvgRect> rects = Scattered();
  const TWork co = Measure(s, [&] { s.Invalidate(rects); });
  const TWork caret = Measure(s, [&] { s.CaretStep(); });
  std::printf("check full_repaint: %llu drawing(s), %llu of %d objects painted\n",
              static_cast<unsigned long long>(full.drawings), static_cast<unsigned long long>(full.painted),
              s.objects);
  std::printf("check scene_coalesce_1000: %d invalidations, %llu drawing(s)%s, %llu of %d objects painted\n",
              kInvalidations, static_cast<unsigned long long>(co.drawings), co.drawings == 1 ? "" : " (expected 1)",
              static_cast<unsigned long long>(co.painted), s.objects);
  std::printf("check scene_caret_blink: %llu drawing(s), %llu of %d objects painted\n",
              static_cast<unsigned long long>(caret.drawings), static_cast<unsigned long long>(caret.painted),
              s.objects);
  std::fflush(stdout);
}

// ---- Instruction counts ----------------------------------------------------------------

// Runs one drawing of the given kind with callgrind's instrumentation on
// (the program runs under valgrind --instr-atstart=no).
int CallgrindStep(const std::string& kind) {
  if (kind != "full" && kind != "caret") {
    std::fprintf(stderr, "unknown step %s (caret or full)\n", kind.c_str());
    return 2;
  }
  TBenchScene s;
  // Warm the caches both kinds use (fonts, glyphs, layouts).
  s.FullRepaint();
  s.CaretStep();
  s.CaretStep();
  TWork w{};
  if (kind == "full") {
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    w = Measure(s, [&] { s.FullRepaint(); });
    CALLGRIND_STOP_INSTRUMENTATION;
  } else {
    // Only every third tick moves the caret; the others draw nothing and
    // are measured again.
    for (int i = 0; i < 10 && w.drawings == 0; ++i) {
      CALLGRIND_ZERO_STATS;
      CALLGRIND_START_INSTRUMENTATION;
      w = Measure(s, [&] { s.CaretTick(); });
      CALLGRIND_STOP_INSTRUMENTATION;
    }
  }
  std::printf("callgrind %s: %llu drawing(s), %llu objects painted\n", kind.c_str(),
              static_cast<unsigned long long>(w.drawings), static_cast<unsigned long long>(w.painted));
  return w.drawings == 1 ? 0 : 1;
}

// The instructions callgrind counted, from its output file.
std::optional<double> ReadTotals(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::optional<double> summary;
  while (std::getline(in, line)) {
    for (const char* key : {"totals:", "summary:"}) {
      const std::string k(key);
      if (line.rfind(k, 0) == 0) {
        const double v = std::strtod(line.c_str() + k.size(), nullptr);
        if (k == "totals:") return v;
        summary = v;
      }
    }
  }
  return summary;
}

// The valgrind program from PATH; empty when there is none.
std::filesystem::path FindValgrind() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string d = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::error_code ec;
    if (!d.empty() && std::filesystem::is_regular_file(std::filesystem::path(d) / "valgrind", ec))
      return std::filesystem::path(d) / "valgrind";
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// Runs this program under callgrind for one step; the instruction count.
std::optional<double> InstructionsOf(const std::filesystem::path& valgrind, const std::string& kind,
                                     const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / ("callgrind." + kind), log = dir / ("valgrind." + kind + ".log");
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return std::nullopt;
  plat::SpawnResult child = plat::Spawn(valgrind.string(), {"--tool=callgrind", "--instr-atstart=no",
                                                              "--callgrind-out-file=" + out.string(),
                                                              "--log-file=" + log.string(), self,
                                                              "--callgrind-step", kind});
  if (!child) return std::nullopt;
  // Each run is one drawing after start-up: a minute is ample.
  const std::optional<plat::ExitStatus> st = plat::WaitProcess(child.pid, 60000);
  if (!st) {
    plat::EndChild(child.pid);
    std::printf("callgrind %s: timed out\n", kind.c_str());
    return std::nullopt;
  }
  if (!st->exited || st->code != 0) {
    std::printf("callgrind %s: failed (see %s)\n", kind.c_str(), log.string().c_str());
    return std::nullopt;
  }
  return ReadTotals(out);
}

// Instructions of one caret blink step over those of one full repaint,
// each counted in a run of this program under callgrind.
std::optional<double> InstructionRatio() {
  if (!kHaveCallgrind || RUNNING_ON_VALGRIND) return std::nullopt;
  const char* skip = std::getenv("DUNSO_BENCH_NO_CALLGRIND");
  if (skip && *skip && std::string(skip) != "0") return std::nullopt;
  const std::filesystem::path valgrind = FindValgrind();
  if (valgrind.empty()) {
    std::printf("callgrind: valgrind not found, no instruction counts\n");
    return std::nullopt;
  }
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_scene." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::nullopt;
  std::fflush(stdout);
  const std::optional<double> caret = InstructionsOf(valgrind, "caret", dir);
  const std::optional<double> full = InstructionsOf(valgrind, "full", dir);
  std::optional<double> ratio;
  if (caret && full && *full > 0) {
    std::printf("callgrind: caret blink %.0f instructions, full repaint %.0f\n", *caret, *full);
    ratio = *caret / *full;
    std::filesystem::remove_all(dir, ec);
  }
  std::fflush(stdout);
  return ratio;
}

}  // namespace

int main(int argc, char** argv) {
  plat::UseUiBackend(plat::UiBackend::Headless);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--callgrind-step") return CallgrindStep(argv[i + 1]);
  PrintChecks();
  const std::optional<double> instr = InstructionRatio();
  const int rc = RunWithRatios(argc, argv,
                               {{"scene_coalesce_1000", {"BM_Coalesce1000", "BM_FullRepaint"}},
                                {"scene_caret_blink", {"BM_CaretBlink", "BM_FullRepaint"}}});
  if (instr) std::printf("ratio scene_caret_blink_instr %.4f\n", *instr);
  std::fflush(stdout);
  return rc;
}

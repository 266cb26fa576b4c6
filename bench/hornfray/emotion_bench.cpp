// The table chat's emoticon picker opened the first time, as its button
// does: the window made, the 108 emoticons of the built program folder
// (Emotion/1001.gif to 1108.gif) read to their first frames and scaled to
// the grid's cells, the window shown and the loop run until its first
// frame is painted; against gdk-pixbuf loading the first frame of each of
// the same files.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtkBenchStart.h"
#include "path.h"
#include "text.h"
#include "uEmotionForm.h"
#include "v4RatioReporter.h"
#include "window.h"

namespace {

constexpr int kFirst = 1001, kLast = 1108;

std::string EmotionFolder() { return std::string(DUNSO_BUILD_DIR) + "/app/Emotion/"; }

// Lets the toolkit finish what it does from idle.
void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void BM_Ours_EmotionOpen(benchmark::State& state) {
  const UnicodeString folder = plat::FromUtf8(EmotionFolder());
  for (auto _ : state) {
    auto f = std::make_unique<TEmotionForm>();
    f->MakeList(folder, kFirst, kLast);
    f->FormShow();
    while (f->GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
    state.PauseTiming();
    if (f->EmotionCount() != kLast - kFirst + 1) {
      state.SkipWithError("the built program folder lacks emoticons");
      return;
    }
    f.reset();
    Settle();
    state.ResumeTiming();
  }
}

void BM_Pixbuf_FirstFrames(benchmark::State& state) {
  std::vector<std::string> files;
  for (int n = kFirst; n <= kLast; ++n) files.push_back(EmotionFolder() + std::to_string(n) + ".gif");
  for (auto _ : state) {
    for (const std::string& file : files) {
      GError* err = nullptr;
      GdkPixbuf* pb = gdk_pixbuf_new_from_file(file.c_str(), &err);
      if (!pb) {
        state.SkipWithError(err ? err->message : "not read");
        if (err) g_error_free(err);
        return;
      }
      benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pb));
      g_object_unref(pb);
    }
  }
}

BENCHMARK(BM_Ours_EmotionOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Pixbuf_FirstFrames)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_HORNFRAY_EMOTION_XVFB")) return 0;
  return RunWithRatios(argc, argv,
                       {{"hornfray_emotion", {"BM_Ours_EmotionOpen/iterations:30/real_time",
                                              "BM_Pixbuf_FirstFrames/iterations:30/real_time"}}});
}

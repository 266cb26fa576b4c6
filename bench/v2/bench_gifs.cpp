// GIF icons into ready-to-draw frames against gdk-pixbuf's animation
// loader walking every frame of the same files: the 308 GIF icons of the
// picture cache's program folder (tests/fixtures/picmng_tree.py) plus one
// 480 x 360 GIF of 60 frames. Also the picture cache's whole start-up over
// that folder (printed, no anchor). The cache keeps every frame as a
// picture of its own, which the walk does not: a second anchor keeps a copy
// of each frame too, the same work.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx.h"
#include "text.h"
#include "uPicMng.h"
#include "v4RatioReporter.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path root;
  std::vector<std::string> gifs;  // every GIF the cache decodes, and the big one
  std::vector<int> frames;        // frames of each, as the file holds them
  Folder() {
    root = fs::temp_directory_path() / ("dunso_bench_gifs_" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string tree = "python3 '" DUNSO_SOURCE_DIR "/tests/fixtures/picmng_tree.py' '" + root.string() + "'";
    if (std::system(tree.c_str()) != 0) std::abort();
    // 60 frames of a rolled gradient: every frame a full picture of many
    // colours, quantised by the writer.
    std::string big = "convert -delay 4";
    for (int i = 0; i < 60; ++i)
      big += " \\( -size 480x360 gradient:orange-navy -swirl " + std::to_string(i * 6) + " \\)";
    big += " '" + (root / "big.gif").string() + "'";
    if (std::system(big.c_str()) != 0) std::abort();
    for (const auto& e : fs::directory_iterator(root / "icon"))
      if (e.path().extension() == ".gif" && e.path().filename() != "u_13.gif") gifs.push_back(e.path().string());
    gifs.push_back((root / "big.gif").string());
    for (const std::string& g : gifs) {
      std::vector<Byte> data;
      plat::GifRaw raw;
      if (!plat::ReadFileBytes(g, data) || !plat::DecodeGifRaw(data, raw)) std::abort();
      frames.push_back(static_cast<int>(raw.Frames.size()));
    }
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

// Argument 0: every file; 1: the icons only; 2: the big GIF only (last).
std::size_t First(const benchmark::State& st) { return st.range(0) == 2 ? TheFolder().gifs.size() - 1 : 0; }
std::size_t Last(const benchmark::State& st) {
  return st.range(0) == 1 ? TheFolder().gifs.size() - 1 : TheFolder().gifs.size();
}

void BM_TGifsAllFrames(benchmark::State& st) {
  Folder& f = TheFolder();
  for (auto _ : st) {
    std::size_t frames = 0;
    for (std::size_t i = First(st); i < Last(st); ++i) {
      TGifs gif(static_cast<Integer>(i), plat::FromUtf8(f.gifs[i]));
      for (Integer n = 0; n < gif.FrameCount(); ++n) {
        plat::TBitmap32* bmp = nullptr;
        if (gif.GetFrame(n, bmp)) benchmark::DoNotOptimize(bmp->Pixels.data());
      }
      frames += static_cast<std::size_t>(gif.FrameCount());
    }
    benchmark::DoNotOptimize(frames);
  }
}

// The anchor: load each file as an animation and take the picture of each
// of its frames, advancing the iterator by the frame's own delay.
void PixbufFrames(benchmark::State& st, bool keep) {
  Folder& f = TheFolder();
  for (auto _ : st) {
    for (std::size_t i = First(st); i < Last(st); ++i) {
      GError* err = nullptr;
      GdkPixbufAnimation* anim = gdk_pixbuf_animation_new_from_file(f.gifs[i].c_str(), &err);
      if (!anim) {
        st.SkipWithError(err ? err->message : "no animation");
        if (err) g_error_free(err);
        return;
      }
      // The iterator's clock is the old GTimeVal (the only form it takes).
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      GTimeVal t{0, 0};
      GdkPixbufAnimationIter* it = gdk_pixbuf_animation_get_iter(anim, &t);
      std::vector<GdkPixbuf*> kept;
      for (int n = 0; n < f.frames[i]; ++n) {
        GdkPixbuf* pb = gdk_pixbuf_animation_iter_get_pixbuf(it);
        benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pb));
        if (keep) kept.push_back(gdk_pixbuf_copy(pb));
        const int delay = gdk_pixbuf_animation_iter_get_delay_time(it);
        if (delay < 0) break;
        g_time_val_add(&t, static_cast<glong>(delay) * 1000);
        gdk_pixbuf_animation_iter_advance(it, &t);
      }
      G_GNUC_END_IGNORE_DEPRECATIONS
      for (GdkPixbuf* pb : kept) g_object_unref(pb);
      g_object_unref(it);
      g_object_unref(anim);
    }
  }
}

void BM_PixbufAllFrames(benchmark::State& st) { PixbufFrames(st, false); }
// The same work as the cache: every frame kept as a picture of its own.
void BM_PixbufKeepFrames(benchmark::State& st) { PixbufFrames(st, true); }

void BM_PicMngStartup(benchmark::State& st) {
  Folder& f = TheFolder();
  for (auto _ : st) {
    TPicMng pm(f.root.string() + "/");
    benchmark::DoNotOptimize(pm.UGifs->GetCount());
  }
}

BENCHMARK(BM_TGifsAllFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixbufAllFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixbufKeepFrames)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicMngStartup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {{"gif_frames_vs_gdk_pixbuf", {"BM_TGifsAllFrames/0", "BM_PixbufAllFrames/0"}},
                        {"gif_icon_frames_vs_gdk_pixbuf", {"BM_TGifsAllFrames/1", "BM_PixbufAllFrames/1"}},
                        {"gif_big_frames_vs_gdk_pixbuf", {"BM_TGifsAllFrames/2", "BM_PixbufAllFrames/2"}},
                        {"gif_frames_vs_gdk_pixbuf_kept", {"BM_TGifsAllFrames/0", "BM_PixbufKeepFrames/0"}}});
}

// The skin manager against its anchors:
// - LoadFromXmlFile of a 1,000-object layout (about 150 KB) from the skin
//   archive until the objects are laid out and painted, against libzip
//   extracting the same entry, pugixml parsing it and every attribute read
//   once;
// - a resize of a 1920 x 1080 manager holding 200 nine-slice panels
//   (relayout and paint), against the same 200 nine-slice draws in a bare
//   loop;
// - GetZipFile of a 600 KB entry against zip_fread into a buffer.
// The archive is made with Info-ZIP `zip` in a scratch folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "loop.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "uv2CustMng.h"
#include "v2_layout_objects.h"
#include "v4RatioReporter.h"
#include "vg_resmanager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 1000;
constexpr int kPanels = 200;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kCols = 20, kRows = 10;  // the panels tile the surface
constexpr std::size_t kBigEntry = 600 * 1024;

// A layout as a designer writes it: every object anchored by formulas, most
// plain numbers, the right-hand ones from W.
std::string BigLayout() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Layout Mode=\"2\" Width=\"800\" Height=\"600\">\n";
  for (int i = 0; i < kObjects; ++i) {
    const int x = (i % 40) * 20, y = (i / 40) * 24;
    char line[256];
    if (i % 4 == 0)
      std::snprintf(line, sizeof line,
                    "  <o Class=\"TFixFill\" Name=\"obj_%04d\" sLeft=\"W-%d\" sTop=\"%d\" sRight=\"W-%d+18\" "
                    "sBottom=\"%d\" FillColor=\"#%06X80\" IsHitTest=\"True\"/>\n",
                    i, 800 - x, y, 800 - x, y + 20, i * 2654435u & 0xffffffu);
    else
      std::snprintf(line, sizeof line,
                    "  <o Class=\"TFixFill\" Name=\"obj_%04d\" sLeft=\"%d\" sTop=\"%d\" sRight=\"%d\" sBottom=\"%d\" "
                    "FillColor=\"#%06XFF\" Hint=\"object %d\"/>\n",
                    i, x, y, x + 18, y + 20, i * 2654435u & 0xffffffu, i);
    xml += line;
  }
  return xml + "</Layout>\n";
}

// 200 panels in a 20 x 10 grid over the whole surface, each from formulas.
std::string PanelLayout() {
  std::string xml = "<Layout Mode=\"2\" Width=\"1920\" Height=\"1080\">\n";
  for (int i = 0; i < kPanels; ++i) {
    const int c = i % kCols, r = i / kCols;
    char line[256];
    std::snprintf(line, sizeof line,
                  "  <o Class=\"TFixPanel\" Name=\"p%d\" sLeft=\"W*%d/%d\" sTop=\"H*%d/%d\" sRight=\"W*%d/%d\" "
                  "sBottom=\"H*%d/%d\" SkinFileName=\"panel.png\" Margin=\"16\"/>\n",
                  i, c, kCols, r, kRows, c + 1, kCols, r + 1, kRows);
    xml += line;
  }
  return xml + "</Layout>\n";
}

struct Folder {
  std::string dir;
  Folder() {
    char tmpl[] = "/tmp/bench_v2_layout_XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "";
    const auto write = [&](const std::string& rel, const std::string& data) {
      fs::create_directories(fs::path(dir + "/stage/" + rel).parent_path());
      std::ofstream(dir + "/stage/" + rel, std::ios::binary) << data;
    };
    write("skin/ui/big/big.xml", BigLayout());
    write("skin/ui/panels.xml", PanelLayout());
    std::string big(kBigEntry, ' ');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = "<o Class=\"x\" Name=\"y\"/>\n"[i % 24];
    write("skin/ui/six.xml", big);
    fs::create_directories(dir + "/skin/ui");
    const std::string cmd = "cd '" + dir + "/stage' && zip -X -D -q -9 '" + dir +
                            "/skin/ui/ui.zip' skin/ui/big/big.xml skin/ui/panels.xml skin/ui/six.xml";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "zip failed\n");
    // a 64 x 64 skin with a soft edge, so the panels blend
    plat::TBitmap32 skin(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool edge = x < 4 || y < 4 || x >= 60 || y >= 60;
        skin.Row(y)[x] = (edge ? 0x80000000u : 0xff000000u) | std::uint32_t((x * 4) << 16 | (y * 4) << 8 | 0x40);
      }
    std::vector<Byte> png = plat::EncodePng(skin);
    std::ofstream(dir + "/panel.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                              std::streamsize(png.size()));
    v4Func.AppPath = plat::FromUtf8(dir + "/");
    v4Func.IsReleaseMode = true;
    plat::SelectLoop(plat::LoopBackend::Manual);
    RegisterLayoutObjects();
    TFixBase::Recording = false;
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Folder& Files() {
  static Folder f;
  return f;
}

void BM_LoadFromXmlFile(benchmark::State& st) {
  Files();
  Tv2CustMng mng;
  for (auto _ : st) {
    mng.LoadFromXmlFile(v4Func.AppPath + u"skin\\ui\\big\\big.xml");
    benchmark::DoNotOptimize(mng.ObjList().size());
  }
  if (mng.ObjList().size() != std::size_t(kObjects)) st.SkipWithError("the layout did not load");
}

// The least a layout loader must do: inflate the entry, parse it and look
// at every attribute.
void BM_LibzipPugixml(benchmark::State& st) {
  Files();
  int err = 0;
  zip_t* za = zip_open((Files().dir + "/skin/ui/ui.zip").c_str(), ZIP_RDONLY, &err);
  std::vector<char> buf;
  for (auto _ : st) {
    zip_stat_t zs;
    zip_stat(za, "skin/ui/big/big.xml", 0, &zs);
    buf.resize(zs.size);
    zip_file_t* zf = zip_fopen(za, "skin/ui/big/big.xml", 0);
    zip_fread(zf, buf.data(), zs.size);
    zip_fclose(zf);
    pugi::xml_document doc;
    doc.load_buffer(buf.data(), buf.size());
    std::size_t chars = 0;
    for (pugi::xml_node n : doc.document_element().children())
      for (pugi::xml_attribute a : n.attributes()) chars += std::char_traits<char>::length(a.value());
    benchmark::DoNotOptimize(chars);
  }
  zip_close(za);
}

void BM_ResizeRelayout(benchmark::State& st) {
  Files();
  Tv2CustMng mng;
  mng.LoadFromXmlFile(u"skin\\ui\\panels.xml");
  if (mng.ObjList().size() != std::size_t(kPanels)) st.SkipWithError("the panels did not load");
  bool small = false;
  for (auto _ : st) {
    small = !small;
    mng.SetBounds(0, 0, small ? kScreenW - 20 : kScreenW, small ? kScreenH - 10 : kScreenH);
    benchmark::DoNotOptimize(mng.Bitmap().Row(kScreenH / 2)[kScreenW / 2]);
  }
}

// The same panels drawn straight onto a surface of the same size.
void BM_NineSliceLoop(benchmark::State& st) {
  Files();
  plat::TBitmap32 skin;
  LoadBitmap32FromFile(skin, v4Func.AppPath + u"panel.png");
  skin.SetDrawMode(plat::DrawMode::Blend);
  plat::TBitmap32 surface(kScreenW, kScreenH);
  bool small = false;
  for (auto _ : st) {
    small = !small;
    const int w = small ? kScreenW - 20 : kScreenW, h = small ? kScreenH - 10 : kScreenH;
    for (int i = 0; i < kPanels; ++i) {
      const int c = i % kCols, r = i / kCols;
      // as the formulas give them: rounded halves to even
      const auto at = [](int size, int k, int n) { return int(std::nearbyint(double(size) * k / n)); };
      const plat::Rect rect{at(w, c, kCols), at(h, r, kRows), at(w, c + 1, kCols), at(h, r + 1, kRows)};
      DrawNineSlice(skin, surface, rect, 16, 16, 16, 16);
    }
    benchmark::DoNotOptimize(surface.Row(kScreenH / 2)[kScreenW / 2]);
  }
}

void BM_GetZipFile(benchmark::State& st) {
  Files();
  std::vector<Byte> fs;
  for (auto _ : st) {
    if (!vgResManager().GetZipFile(u"skin\\ui\\six.xml", &fs)) st.SkipWithError("no entry");
    benchmark::DoNotOptimize(fs.data());
  }
}

void BM_ZipFread(benchmark::State& st) {
  Files();
  int err = 0;
  zip_t* za = zip_open((Files().dir + "/skin/ui/ui.zip").c_str(), ZIP_RDONLY, &err);
  std::vector<char> buf(kBigEntry);
  for (auto _ : st) {
    zip_file_t* zf = zip_fopen(za, "skin/ui/six.xml", 0);
    benchmark::DoNotOptimize(zip_fread(zf, buf.data(), buf.size()));
    zip_fclose(zf);
  }
  zip_close(za);
}

BENCHMARK(BM_LoadFromXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibzipPugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeRelayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSliceLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetZipFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipFread)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"v2_load_layout_vs_libzip_pugixml", {"BM_LoadFromXmlFile", "BM_LibzipPugixml"}},
                        {"v2_resize_relayout_vs_nine_slice_loop", {"BM_ResizeRelayout", "BM_NineSliceLoop"}},
                        {"v2_get_zip_file_vs_zip_fread", {"BM_GetZipFile", "BM_ZipFread"}}});
}

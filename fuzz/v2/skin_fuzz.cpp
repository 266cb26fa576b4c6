// Skin layouts with their pictures: an XML layout of the registered skinned
// controls, and the picture files it names, from one input. Loading,
// painting, a resize and a few timer ticks must never crash, whatever the
// layout's counts, sizes and formulas and whatever the pictures hold.
//
// Input: the layout, then up to kPictures picture sections, each after a
// line "@@pic". Section i becomes the skin file "p<i>.png". A section that
// starts with "gen" is a picture made here: two bytes of width and two of
// height (little-endian, each taken 1 .. 512) and a byte that picks the
// pattern, written as PNG; any other section is the file's bytes as they
// are (broken pictures included).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2CustMng.h"
#include "uv2HintWindow.h"
#include "uv2Register.h"
#include "window.h"
#include "../../tests/support/lsan_fonts.h"  // captions are laid out with pango

namespace {

constexpr int kPictures = 4;
constexpr int kMaxSide = 512;
constexpr std::string_view kMarker = "\n@@pic\n";

const std::filesystem::path& SkinDir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("fuzz_v2_skin." + std::to_string(::getpid())) / "skin";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A picture of w x h whose pattern byte chooses stripes, a grid of cells
// or a half-transparent field, so strips and grids cut into real frames.
std::vector<Byte> MadePicture(std::string_view spec) {
  auto byte = [&](std::size_t i) -> unsigned { return i < spec.size() ? static_cast<unsigned char>(spec[i]) : 0u; };
  const int w = static_cast<int>((byte(0) | byte(1) << 8) % kMaxSide) + 1;
  const int h = static_cast<int>((byte(2) | byte(3) << 8) % kMaxSide) + 1;
  const unsigned pattern = byte(4);
  plat::Bitmap32 pic;
  if (!pic.Resize(w, h)) return {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c;
      switch (pattern % 3) {
        case 0: c = 0xFF000000u | std::uint32_t(x * 2654435761u) >> 8; break;
        case 1: c = 0xFF000000u | std::uint32_t((x / 7) * 40503u + (y / 5) * 2654435761u) >> 8; break;
        default: c = (x + y) % 2 ? 0x80FF8000u : 0x00000000u; break;
      }
      pic.Row(y)[x] = c;
    }
  return plat::EncodePng(pic);
}

void WritePicture(int i, std::string_view section) {
  const std::string path = (SkinDir() / ("p" + std::to_string(i) + ".png")).string();
  if (section.substr(0, 3) == "gen") {
    const std::vector<Byte> png = MadePicture(section.substr(3));
    (void)plat::WriteFileBytes(path, png);
  } else {
    (void)plat::WriteFileBytes(path, std::span<const Byte>(reinterpret_cast<const Byte*>(section.data()), section.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    v4Func.AppPath = plat::FromUtf8(SkinDir().parent_path().string() + "/");
    v2RegisterControls();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The layout, then the pictures; those not given are not there.
  std::size_t end = input.find(kMarker);
  const std::string_view layout = input.substr(0, end);
  for (int i = 0; i < kPictures; ++i) {
    if (end == std::string_view::npos) {
      std::error_code ec;
      std::filesystem::remove(SkinDir() / ("p" + std::to_string(i) + ".png"), ec);
      continue;
    }
    const std::size_t start = end + kMarker.size();
    end = input.find(kMarker, start);
    WritePicture(i, input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  }

  {
    plat::Form form;
    form.SetBounds(0, 0, 400, 300);
    Tv2CustMng mng;
    mng.SetMode(v2mControl);
    mng.SetParent(&form);
    mng.SetBounds(0, 0, 400, 300);
    mng.LoadFromStream(std::span<const Byte>(reinterpret_cast<const Byte*>(layout.data()), layout.size()));
    // the sizes a load may set are bounded
    if (mng.Width() < 0 || mng.Width() > 16384 || mng.Height() < 0 || mng.Height() > 16384) std::abort();
    mng.SetBounds(0, 0, 400, 300);
    mng.InvalidateWithObj();
    // timers of animated pictures, clocks and sprites
    plat::GuiManualLoop().RunFor(700);
    mng.SetBounds(0, 0, 37, 23);
    mng.InvalidateWithObj();
  }
  v2FreeHintWindow();
  // the message boxes of broken layouts are answered and forgotten
  plat::HeadlessDialogBackend().Reset();
  return 0;
}

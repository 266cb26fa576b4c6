// A file list dragged in by another program, from arbitrary bytes: the local
// names are taken out of it and handed to a window's drop, which keeps only
// names short enough to use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window.h"
#include "window_impl.h"

namespace {

struct Target : plat::WindowEvents {
  void OnPaint(plat::Bitmap32&, const plat::Rect&) override {}
  bool OnDropEnter(const plat::DropData& d, int, int) override {
    for (const auto& f : d.Files)
      if (f.empty() || f.size() > plat::kMaxDropFileName) std::abort();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Target ev;
  static auto w = plat::CreateWindow(ev);
  plat::DropData d;
  d.Files = plat::FilesFromUriList({reinterpret_cast<const char*>(data), size});
  for (const auto& f : d.Files)
    if (f.empty() || f[0] != u'/') std::abort();  // local names are absolute
  plat::headless::DragEnter(*w, d, 1, 1);
  plat::headless::Drop(*w, 1, 1);
  return 0;
}

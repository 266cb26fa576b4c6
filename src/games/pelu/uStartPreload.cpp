/*
 * Runs two background jobs that the destructor joins: one sets up the fonts and then audio, the
 * other decodes pictures one file at a time. AdoptFonts waits on the font promise alone, not on
 * the audio start behind it. The set-up thread writes audio_ and the destructor reads it after the
 * join, which is why it needs no lock.
 */
#include "uStartPreload.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "bitmap32.h"
#include "gfx.h"
#include "path.h"
#include "sdlaudio.h"
#include "text.h"
#include "ud2Layers.h"
#include "usFunction.h"

namespace {

// The fonts of the table's texts: the kit's family in the sizes and
// weights its labels, buttons and panels use.
std::vector<plat::Font32> TableFonts() {
  static constexpr struct {
    int Size;
    bool Bold;
  } kFonts[] = {{9, false}, {10, false}, {11, false}, {11, true}, {14, true}, {15, true}, {20, true}, {25, true}};
  std::vector<plat::Font32> out;
  for (const auto& k : kFonts) {
    plat::Font32 f;
    f.Name = u"宋体";
    f.Size = k.Size;
    f.Bold = k.Bold;
    out.push_back(f);
  }
  return out;
}

}  // namespace

std::vector<Utf8String> TStartPreload::TablePictures(const Utf8String& SkinPath) {
  // the frame and its title bar, then the table picture: what the window
  // builds first
  static const char* const kFirst[] = {"b_close.bmp", "b_max.bmp", "b_min.bmp", "icon_form.bmp", "main.bmp",
                                       "back.jpg"};
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop is skipped and the list comes back empty.
  for (std::filesystem::directory_iterator it(plat::ResolvePath(SkinPath), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const std::string ext = plat::AsciiLower(it->path().extension().string());
    if (ext == ".bmp" || ext == ".jpg") names.push_back(name);
  }
  // Index in kFirst whatever the letter case: "Main.bmp" gives 4, and an unlisted name gives 6,
  // which puts it behind the listed ones.
  const auto rank = [&](const std::string& n) {
    const std::string l = plat::AsciiLower(n);
    const auto* f = std::find(std::begin(kFirst), std::end(kFirst), l);
    return static_cast<int>(f - std::begin(kFirst));
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
  });
  std::vector<Utf8String> out;
  out.reserve(names.size());
  for (const std::string& n : names) out.push_back(SkinPath + n);
  return out;
}

TStartPreload::TStartPreload() {
  // If only the second thread fails to start, the first carries on and is joined as usual.
  try {
    setup_ = std::thread([this] {
      if (plat::SetupFonts()) plat::WarmFonts(TableFonts());
      // Set even when the font set-up fails, or AdoptFonts would wait for ever.
      fontsLoaded_.set_value();
      audio_ = plat::sdlaudio::Acquire();
      plat::sdlaudio::ThreadDone();
    });
    pictures_ = std::thread([this] {
      for (const Utf8String& f : TablePictures(sFunction().GetAppPath() + "pelu\\skin\\")) {
        if (stop_) break;
        PreloadLayerPictures({f});
      }
    });
  } catch (const std::system_error&) {
    // no thread: the table makes all of it itself
  }
}

void TStartPreload::AdoptFonts() {
  // Without a set-up thread nothing would fulfil the promise. The first call empties fonts_, so a
  // later one returns at once.
  if (!setup_.joinable() || !fonts_.valid()) return;
  fonts_.wait();
  fonts_ = {};
  plat::AdoptWarmFonts();
}

TStartPreload::~TStartPreload() {
  stop_ = true;
  if (setup_.joinable()) setup_.join();
  if (pictures_.joinable()) pictures_.join();
  if (audio_) {
    plat::sdlaudio::Release();
    audio_ = false;
  }
}

// The bull-game client: one running copy per user, the title "百人牛牛",
// the main window and the message loop. The chat-room client starts it
// with the command line "<server>|0|<user id>|<password>"; without it the
// program ends at once, and with a line of another shape it prints its
// usage and ends with status 2.
//
// With HORNFRAY_STATE_FILE naming a file, each SIGUSR1 writes the table's
// named texts and numbers there as JSON; without it the signal is not
// watched.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "path.h"
#include "preload.h"
#include "proc.h"
#include "gfx.h"
#include "stopsignals.h"
#include "text.h"
#include "uCmdLine.h"
#include "uMainForm.h"
#include "uPicMng.h"
#include "uQuillet_Intf.h"
#include "usersignal.h"
#include "vg_canvas.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

namespace {

// Asked for help, or given a command line the launcher would never write:
// how the program is called, on standard error, and no window.
int Usage(const char* Why) {
  if (Why) std::fprintf(stderr, "Hornfray: %s\n", Why);
  std::fprintf(stderr,
               "usage: Hornfray \"<server>|0|<user id>|<password>\"\n"
               "  The bull game, started by the chat-room client's games launcher with one\n"
               "  argument: the game server's IPv4 address as a 32-bit number in network byte\n"
               "  order, 0, the user id and the password, separated by '|'.\n"
               "  example (server 127.0.0.2, user 10001, password secret):\n"
               "    Hornfray \"33554559|0|10001|secret\"\n");
  return 2;
}

// Start-up work done on threads of its own while the toolkit opens the
// display and the window is made:
// - the table's skin pictures, decoded and premultiplied; the skin's loads
//   take them from there. The largest first: the layout loads the table's
//   background and panels before the small parts.
// - the program's fonts set up and the table's font loaded, then the chat's
//   picture cache (icons and seals) read.
class TSkinPreload {
 public:
  TSkinPreload() {
    try {
      thread_ = std::thread([this] { plat::PreloadPictures(TablePictures(), &stop_, plat::PixelForm::Premultiplied); });
      other_ = std::thread([this] {
        if (plat::SetupFonts()) vgWarmFonts(TableFonts());
        fontsLoaded_.set_value();
        try {
          pics_ = std::make_unique<TPicMng>(plat::AppPath());
        } catch (const std::exception& e) {
          plat::LogLine(std::string("Hornfray: the chat's pictures: ") + e.what());
        }
      });
    } catch (const std::system_error&) {
      // no thread: the window does that work itself
    }
  }
  // Before the first text (the GUI thread): the loaded fonts become the GUI
  // thread's.
  void AdoptFonts() {
    if (!other_.joinable() || !fonts_.valid()) return;
    fonts_.wait();
    fonts_ = {};
    plat::AdoptWarmFonts();
  }
  // Before the chat is made: its picture cache, or null when none was made
  // (the chat makes its own).
  std::unique_ptr<TPicMng> TakeChatPictures() {
    if (!other_.joinable()) return nullptr;
    other_.join();
    return std::move(pics_);
  }
  // The window is built: what was not taken is freed.
  void Done() {
    if (other_.joinable()) other_.join();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    plat::DropPreloadedPictures();
  }
  ~TSkinPreload() { Done(); }
  TSkinPreload(const TSkinPreload&) = delete;
  TSkinPreload& operator=(const TSkinPreload&) = delete;

 private:
  // The fonts of the skin's text: Tahoma (Chinese falls back to the
  // system's CJK face, which the sample loads too) in the sizes it uses,
  // plain and bold.
  static std::vector<TvgWarmFont> TableFonts() {
    std::vector<TvgWarmFont> fonts;
    for (const Single size : {10, 11, 12, 13, 16})
      for (const TvgFontStyle style : {vgFontRegular, vgFontBold}) fonts.push_back({"Tahoma", size, style});
    return fonts;
  }
  static std::vector<std::string> TablePictures() {
    const UnicodeString folder = v4Func.AppPath + u"rilex\\skin\\niuniu\\";
    std::vector<std::pair<std::uintmax_t, std::string>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plat::ResolvePath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string ext = plat::AsciiLower(it->path().extension().string());
      if (ext != ".png" && ext != ".jpg" && ext != ".bmp") continue;
      // the path as the skin's loads will ask for it
      found.emplace_back(it->file_size(ec), plat::ResolvePath(folder + plat::FromUtf8(it->path().filename().string())));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::promise<void> fontsLoaded_;
  std::future<void> fonts_ = fontsLoaded_.get_future();
  std::thread other_;
  std::unique_ptr<TPicMng> pics_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") return Usage(nullptr);
    if (argc > 2) return Usage("more than one argument; the launcher passes one");
    if (!IsGameCmdLine(first)) return Usage("the argument is not \"<server>|0|<user id>|<password>\"");
  }
  v4Func.IsReleaseMode = true;
  TSkinPreload preload;
  // Before the one-copy lock: a copy that cannot show anything never takes
  // it from one that can.
  if (plat::ReportDisplayUnavailable("Hornfray")) return 1;
  // The table decodes and draws its skin's pictures before its first frame.
  plat::ReserveHeapInLargePages(30u << 20);
  // Another copy is running: end at once, showing nothing.
  const plat::InstanceGuard guard("Hornfra");
  if (guard.HeldElsewhere()) return 0;
  // While the helper threads set the fonts up.
  plat::PrepareWindowLook();
  try {
    plat::SetApplicationTitle(u"百人牛牛");
    plat::SetupFonts();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    preload.AdoptFonts();
    plat::Loop& loop = plat::GuiLoop();
    bool terminated = false;
    const auto terminate = [&] {
      terminated = true;
      loop.Post([] {});  // wakes the loop
    };
    // SIGTERM and Ctrl-C close the window the ordinary way (the task runs
    // in the loop, once the window is there).
    TfrmMainForm* main_form = nullptr;
    plat::StopSignals stop(loop, [&] {
      if (main_form) main_form->Close();
      else terminate();
    });
    std::unique_ptr<plat::UserSignal> dump;
    const char* state_file = std::getenv("HORNFRAY_STATE_FILE");
    if (state_file && *state_file) {
      // The chat view's script engine suspends its threads with SIGUSR1
      // unless told another signal, and would take the signal over.
      ::setenv("JSC_SIGNAL_FOR_GC", std::to_string(SIGPWR).c_str(), 0);
      const std::string file = state_file;
      dump = std::make_unique<plat::UserSignal>(loop, [&main_form, file] {
        if (main_form && !main_form->DumpState(file)) plat::LogLine("Hornfray: the state file could not be written");
      });
    }
    {
      // The chat takes the picture cache made at start from PicMng.
      std::unique_ptr<TPicMng> pics;
      TfrmMainForm form(std::vector<Utf8String>(argv + 1, argv + argc), terminate, [&] {
        pics = preload.TakeChatPictures();
        PicMng = pics.get();
      });
      main_form = &form;
      form.ShowMain();
      preload.Done();
      loop.RunUntil([&] { return terminated; });
      main_form = nullptr;
    }
    PicMng = nullptr;
    return 0;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Hornfray: ") + e.what());
    return 1;
  }
}

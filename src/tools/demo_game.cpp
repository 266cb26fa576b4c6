// demo-game: a stand-in game that the local platform offers as the
// archives of two games of the launcher's table. It shows a window named
// after its own file ("mib", "plim", ...) with the command line the
// launcher gave it, the password left out, and ends when the window is
// closed, on SIGTERM or Ctrl-C.
//
//   demo-game "<server>|0|<user id>|<password>"
//
// One line goes to standard error once the window shows: the name, the
// server's address and the user id (never the password).
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "gfx.h"
#include "loop.h"
#include "stopsignals.h"
#include "text.h"
#include "tool_args.h"
#include "window.h"

namespace {

constexpr int kWidth = 420, kHeight = 200;

// The launcher's command line, read as far as it is shown: the server as a
// dotted address, the user id, and whether a password came.
struct GameArgs {
  bool Valid = false;
  std::string Word;  // the server field as given
  std::string Server;
  std::string User;
  bool HasPassword = false;
};

GameArgs ReadArgs(const std::string& line) {
  GameArgs a;
  std::vector<std::string> f;
  std::size_t from = 0;
  // Three separators at most: the password is the rest and may hold '|'.
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = line.find('|', from);
    if (bar == std::string::npos) return a;
    f.push_back(line.substr(from, bar - from));
    from = bar + 1;
  }
  unsigned long word = 0, user = 0;
  if (!tools::ToNumber(f[0], 0xFFFFFFFFul, word) || f[1] != "0") return a;
  const std::string& id = f[2];
  const bool neg = !id.empty() && id[0] == '-';
  if (!tools::ToNumber(neg ? id.substr(1) : id, 0x7FFFFFFFul, user)) return a;
  // The word holds the address in network order: the first octet lowest.
  a.Server = std::to_string(word & 0xFF) + "." + std::to_string((word >> 8) & 0xFF) + "." +
             std::to_string((word >> 16) & 0xFF) + "." + std::to_string((word >> 24) & 0xFF);
  a.Word = f[0];
  a.User = id;
  a.HasPassword = from < line.size();
  a.Valid = true;
  return a;
}

std::string BaseName(const char* path) {
  const std::string p = path ? path : "demo-game";
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

class DemoWindow : public plat::WindowEvents {
 public:
  DemoWindow(const std::string& name, const GameArgs& args, bool* closed) : closed_(closed) {
    lines_.push_back(u"演示游戏 " + plat::FromUtf8(name));
    if (args.Valid) {
      lines_.push_back(u"服务器: " + plat::FromUtf8(args.Server));
      lines_.push_back(u"用户: " + plat::FromUtf8(args.User));
      lines_.push_back(u"命令行: " + plat::FromUtf8(args.Word) + u"|0|" + plat::FromUtf8(args.User) +
                       (args.HasPassword ? u"|******" : u"|"));
    } else {
      lines_.push_back(u"没有启动参数");
    }
    window_ = plat::CreateWindow(*this);
    window_->SetDialogFrame(true);
    window_->SetTitle(plat::FromUtf8(name) + u" - 演示游戏");
    const plat::Rect screen = plat::WorkArea();
    const int left = screen.Left + (screen.Width() - kWidth) / 2;
    const int top = screen.Top + (screen.Height() - kHeight) / 2;
    window_->SetBounds({left, top, left + kWidth, top + kHeight});
    window_->Show(plat::Activation::Activate);
  }
  ~DemoWindow() { window_.reset(); }

  void OnPaint(plat::Bitmap32& surface, const plat::Rect&) override {
    plat::TBitmap32 pic(surface.Width, surface.Height);
    pic.FillRect({0, 0, surface.Width, surface.Height}, 0xFF1F4E79);
    pic.FillRect({0, 0, surface.Width, 48}, 0xFFF2B134);
    plat::Font32 font;
    font.Name = u"黑体";
    font.Size = 14;
    font.Color = 0x1F2F3F;
    const plat::Rect all{0, 0, surface.Width, surface.Height};
    plat::DrawText(pic, all, 16, 12, font, lines_[0]);
    font.Size = 11;
    font.Color = 0xFFFFFF;
    for (std::size_t i = 1; i < lines_.size(); ++i)
      plat::DrawText(pic, all, 16, 64 + static_cast<int>(i - 1) * 30, font, lines_[i]);
    surface.Pixels = std::move(pic.Pixels);
  }
  void OnCloseRequest() override { *closed_ = true; }

 private:
  std::vector<UnicodeString> lines_;
  std::unique_ptr<plat::Window> window_;
  bool* closed_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string name = BaseName(argc > 0 ? argv[0] : nullptr);
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s \"<server>|0|<user id>|<password>\"\n", name.c_str());
    return 2;
  }
  const GameArgs args = ReadArgs(argc == 2 ? argv[1] : "");
  try {
    plat::SetupFonts();
    plat::Loop& loop = plat::GuiLoop();
    bool closed = false;
    plat::StopSignals stop(loop, [&] { closed = true; });
    DemoWindow window(name, args, &closed);
    if (args.Valid)
      std::fprintf(stderr, "%s: started for user %s, server %s\n", name.c_str(), args.User.c_str(),
                   args.Server.c_str());
    else
      std::fprintf(stderr, "%s: started without a game command line\n", name.c_str());
    std::fflush(stderr);
    loop.RunUntil([&] { return closed; });
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 1;
  }
}

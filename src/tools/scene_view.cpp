// scene-view: shows a `.UI` scene file in a scene control on a borderless
// form, the way the skinned windows show theirs.
//
//   scene-view --help                      every option and its limits
//   scene-view FILE.UI                     a real window (Escape, closing it,
//                                          SIGTERM or Ctrl-C ends it)
//   scene-view FILE.UI --png OUT.png       no window: draws off screen and saves
//       [--size WxH] [--after MS] [--click X,Y]... [--dblclick X,Y]...
//       [--move X,Y]... [--key VK]... [--type TEXT]... [--wheel X,Y,D]...
//       [--transparent] [--fill #AARRGGBB] [--screen-png]
//   either way: [--style FILE] [--open-popup OBJ=POPUP]... [--dump-text]
//
// --type types TEXT (UTF-8) a character at a time into the active window;
// --wheel turns the wheel by D (120 a notch, up positive) with the pointer
// at X,Y; --dump-text prints, when the program ends, "NAME=TEXT" for every
// named object that shows a text (text boxes, memos, buttons, texts).
//
// --style gives the scene a style book (as the client's data module gives
// every window skin\Common\vg.sk1); --open-popup makes a click on object
// OBJ open the popup POPUP; --screen-png saves the whole screen (popups in
// windows of their own included) instead of the window alone.
//
// Without --size the form takes the size of the object "bg" when the file
// has one, else 640 x 480. Off screen, time is virtual: the first repaint,
// then the input in the order given, then MS milliseconds of animation.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "stopsignals.h"
#include "text.h"
#include "vg_control.h"
#include "vg_objects.h"
#include "vg_popup.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "window.h"

namespace {

struct Input {
  enum Kind { Click, DblClick, Move, Key, Type, Wheel } kind = Click;
  int x = 0, y = 0;
  int delta = 0;     // Wheel
  std::string text;  // Type
};

// The largest window side, given or taken from the file.
constexpr int kMaxSide = 8192;

// A side of the window from an object's size: whole pixels, 1 to kMaxSide
// (a file may say anything, also NaN).
int WindowSide(float v) {
  if (!(v >= 1)) return 1;
  if (v >= kMaxSide) return kMaxSide;
  return static_cast<int>(v);
}

struct Options {
  std::string file, png;
  int width = 0, height = 0;
  std::uint32_t afterMs = 0;
  std::vector<Input> input;
  bool transparent = false;
  std::string fill;
  std::string style;
  std::vector<std::pair<std::string, std::string>> popups;  // object, popup
  bool screenPng = false;
  bool dumpText = false;
};

constexpr const char* kUsage =
    "usage: scene-view FILE.UI [--png OUT.png] [--size WxH] [--after MS]\n"
    "                  [--click X,Y]... [--dblclick X,Y]... [--move X,Y]... [--key VK]...\n"
    "                  [--type TEXT]... [--wheel X,Y,D]...\n"
    "                  [--transparent] [--fill #AARRGGBB] [--screen-png]\n"
    "                  [--style FILE] [--open-popup OBJ=POPUP]... [--dump-text]\n"
    "\n"
    "Shows the scene of FILE.UI in a window; Escape, closing the window, SIGTERM\n"
    "or Ctrl-C ends it. With --png it opens no window: it draws the scene off\n"
    "screen on a virtual clock and saves the picture to OUT.png.\n"
    "\n"
    "  --png OUT.png      draw off screen and save to OUT.png (the name ends in .png)\n"
    "  --size WxH         the window's size, 1 to 8192 a side (default: the size\n"
    "                     of the object \"bg\", else 640x480)\n"
    "  --after MS         milliseconds of animation after the input, 0 to 600000\n"
    "  --click X,Y        a click at X,Y (window pixels, -100000 to 100000)\n"
    "  --dblclick X,Y     a double click at X,Y\n"
    "  --move X,Y         the pointer moves to X,Y\n"
    "  --key VK           a key press, virtual-key code 1 to 255 (27 is Escape)\n"
    "  --type TEXT        types TEXT (UTF-8) a character at a time\n"
    "  --wheel X,Y,D      turns the wheel by D (120 a notch, up positive,\n"
    "                     -120000 to 120000) with the pointer at X,Y\n"
    "  --transparent      the scene's empty parts stay transparent\n"
    "  --fill #AARRGGBB   the colour around and behind the scene\n"
    "  --screen-png       save the whole screen, popups in windows of their own\n"
    "                     included, instead of the window alone\n"
    "  --style FILE       the style book the scene draws its styles from\n"
    "  --open-popup OBJ=POPUP  a click on object OBJ opens the popup POPUP\n"
    "  --dump-text        at the end, prints NAME=TEXT for every named object\n"
    "                     that shows a text\n"
    "  --help             this text\n"
    "\n"
    "Input is handed over in the order given. Exit status: 0 done, 1 the file\n"
    "cannot be read or drawn, 2 a bad option.\n";

// The largest coordinate of a point given on the command line.
constexpr long kMaxCoord = 100000;
// The longest animation time after the input, in milliseconds.
constexpr unsigned long kMaxAfterMs = 600000;

// A decimal integer that is the whole of s, or false.
bool WholeNumber(const char* s, long& out) {
  if (*s == 0 || std::isspace(static_cast<unsigned char>(*s))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s, &end, 10);
  return *end == 0 && errno == 0;
}

// Two integers "A<sep>B".
bool SplitPair(const std::string& s, char sep, long& a, long& b) {
  const std::size_t at = s.find(sep);
  if (at == std::string::npos) return false;
  return WholeNumber(s.substr(0, at).c_str(), a) && WholeNumber(s.c_str() + at + 1, b);
}

// "#AARRGGBB", exactly.
bool IsArgbText(const std::string& s) {
  if (s.size() != 9 || s[0] != '#') return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool EndsWithPng(const std::string& s) {
  if (s.size() < 5) return false;  // a name before the ".png"
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// Reads the command line into o; else false with why: one line naming the
// argument and the rule it broke.
bool Parse(int argc, char** argv, Options& o, bool& help, std::string& why) {
  auto fail = [&why](std::string text) {
    why = std::move(text);
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    const bool takes_value = a == "--png" || a == "--size" || a == "--after" || a == "--click" ||
                             a == "--dblclick" || a == "--move" || a == "--key" || a == "--fill" || a == "--style" ||
                             a == "--type" || a == "--wheel" ||
                             a == "--open-popup";
    if (takes_value && i + 1 >= argc) return fail(a + " needs a value");
    const std::string v = takes_value ? argv[++i] : std::string();
    const std::string at = a + " " + v + ": ";
    if (a == "--png") {
      if (!EndsWithPng(v)) return fail(at + "the picture's name must end in .png");
      o.png = v;
    } else if (a == "--size") {
      long w = 0, h = 0;
      if (!SplitPair(v, 'x', w, h)) return fail(at + "expected WIDTHxHEIGHT, e.g. 400x300");
      if (w < 1 || h < 1) return fail(at + "the smallest size is 1");
      if (w > kMaxSide || h > kMaxSide) return fail(at + "the largest size is " + std::to_string(kMaxSide));
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--after") {
      long ms = 0;
      if (!WholeNumber(v.c_str(), ms) || ms < 0) return fail(at + "expected milliseconds, 0 or more");
      if (static_cast<unsigned long>(ms) > kMaxAfterMs)
        return fail(at + "the longest time is " + std::to_string(kMaxAfterMs) + " ms");
      o.afterMs = static_cast<std::uint32_t>(ms);
    } else if (a == "--click" || a == "--dblclick" || a == "--move") {
      long x = 0, y = 0;
      if (!SplitPair(v, ',', x, y)) return fail(at + "expected X,Y, e.g. 250,50");
      if (x < -kMaxCoord || x > kMaxCoord || y < -kMaxCoord || y > kMaxCoord)
        return fail(at + "coordinates lie within -" + std::to_string(kMaxCoord) + " and " +
                    std::to_string(kMaxCoord));
      Input in;
      in.kind = a == "--click" ? Input::Click : a == "--dblclick" ? Input::DblClick : Input::Move;
      in.x = static_cast<int>(x);
      in.y = static_cast<int>(y);
      o.input.push_back(in);
    } else if (a == "--key") {
      long vk = 0;
      if (!WholeNumber(v.c_str(), vk) || vk < 1 || vk > 255) return fail(at + "a key code is 1 to 255");
      Input in;
      in.kind = Input::Key;
      in.x = static_cast<int>(vk);
      o.input.push_back(in);
    } else if (a == "--type") {
      Input in;
      in.kind = Input::Type;
      in.text = v;
      o.input.push_back(in);
    } else if (a == "--wheel") {
      const std::size_t comma = v.rfind(',');
      long x = 0, y = 0, d = 0;
      if (comma == std::string::npos || !SplitPair(v.substr(0, comma), ',', x, y) ||
          !WholeNumber(v.c_str() + comma + 1, d))
        return fail(at + "expected X,Y,D, e.g. 200,130,-120");
      if (x < -kMaxCoord || x > kMaxCoord || y < -kMaxCoord || y > kMaxCoord)
        return fail(at + "coordinates lie within -" + std::to_string(kMaxCoord) + " and " +
                    std::to_string(kMaxCoord));
      if (d < -120000 || d > 120000) return fail(at + "the wheel turns -120000 to 120000");
      Input in;
      in.kind = Input::Wheel;
      in.x = static_cast<int>(x);
      in.y = static_cast<int>(y);
      in.delta = static_cast<int>(d);
      o.input.push_back(in);
    } else if (a == "--dump-text") {
      o.dumpText = true;
    } else if (a == "--transparent") {
      o.transparent = true;
    } else if (a == "--fill") {
      if (!IsArgbText(v)) return fail(at + "expected a colour #AARRGGBB, e.g. #FF00FF00");
      o.fill = v;
    } else if (a == "--style") {
      if (v.empty()) return fail(at + "expected the name of a style book");
      o.style = v;
    } else if (a == "--open-popup") {
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
        return fail(at + "expected OBJECT=POPUP, e.g. button=menu");
      o.popups.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--screen-png") {
      o.screenPng = true;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return fail(a + ": one scene file only (" + o.file + " is the first)");
    }
  }
  if (o.file.empty()) return fail("no scene file given");
  return true;
}

// The whole file, when it is a readable regular file no larger than the
// object-text reader accepts; else false with the reason in why.
bool ReadText(const std::string& path, std::string& out, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    why = "no such file";
    return false;
  }
  if (ec) {
    why = ec == std::errc::permission_denied ? "no permission to reach it" : ec.message();
    return false;
  }
  if (st.type() == fs::file_type::directory) {
    why = "it is a folder";
    return false;
  }
  if (st.type() != fs::file_type::regular) {
    why = "not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  const std::size_t limit = TvgTextLimits{}.MaxInput;
  if (ec || size > limit) {
    why = ec ? ec.message()
             : "too large (" + std::to_string(size) + " bytes; the largest is " + std::to_string(limit) + ")";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = errno == EACCES || errno == EPERM ? "no permission to read it"
          : errno != 0                      ? std::generic_category().message(errno)
                                            : "it cannot be opened";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    why = "reading it failed";
    return false;
  }
  out = ss.str();
  return true;
}

// Prints "NAME=TEXT" for each named object of the tree that shows a text.
void DumpTexts(TvgObject* o) {
  if (!o) return;
  // Parts of styles and controls are locked and carry no names of the skin.
  if (!o->Name().empty() && !(o->IsVisual() && o->Visual()->Locked())) {
    UnicodeString t;
    bool has = false;
    if (auto* c = dynamic_cast<IvgTextControl*>(o)) {
      t = c->GetText();
      has = true;
    } else if (auto* x = dynamic_cast<TvgText*>(o)) {
      t = x->Text();
      has = true;
    }
    if (has) std::printf("%s=%s\n", plat::AnsiToUtf8(o->Name()).c_str(), plat::ToUtf8(t).c_str());
  }
  for (int i = 0; i < o->ChildrenCount(); ++i) DumpTexts(o->Children(i));
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  bool help = false;
  std::string why;
  if (!Parse(argc, argv, opt, help, why)) {
    std::fprintf(stderr, "scene-view: %s (scene-view --help shows the usage)\n", why.c_str());
    return 2;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The file is read before any window or font is set up, so a bad name
  // answers at once.
  std::string text;
  if (!ReadText(opt.file, text, why)) {
    std::fprintf(stderr, "scene-view: cannot read %s: %s\n", opt.file.c_str(), why.c_str());
    return 1;
  }
  const bool offscreen = !opt.png.empty();
  if (offscreen) {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
  } else {
    plat::UseUiBackend(plat::UiBackend::Gtk);
    if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
      std::fputs("scene-view: no display; use --png to draw off screen\n", stderr);
      return 1;
    }
    plat::SelectLoop(plat::LoopBackend::GLib);
  }
  plat::SetupFonts();
  vgRegisterSceneClasses();
  vgRegisterV4Classes();

  plat::Form form;
  TvgScene scene(nullptr);
  TvgResources style(nullptr);
  if (!opt.style.empty()) {
    std::string book;
    if (!ReadText(opt.style, book, why)) {
      std::fprintf(stderr, "scene-view: cannot read %s: %s\n", opt.style.c_str(), why.c_str());
      return 1;
    }
    style.SetFileName(plat::Utf8ToAnsi(std::filesystem::absolute(opt.style).string()));
    if (!style.Root()) {
      std::fprintf(stderr, "scene-view: %s is no style book\n", opt.style.c_str());
      return 1;
    }
    scene.SetStyle(&style);
  }
  // The root is of the file's own class when that is a visual one (skins
  // load into a TvgBackground), else a plain visual object.
  TvgVisualObject* root = nullptr;
  {
    TvgTextObject tree;
    const TvgClassInfo* cls = vgReadObjectText(text, tree).Ok() ? vgFindClass(tree.ClassName) : nullptr;
    if (cls && cls->InheritsFrom(TvgVisualObject::StaticClass()))
      root = dynamic_cast<TvgVisualObject*>(cls->Create(nullptr));
    if (!root) root = new TvgVisualObject(nullptr);
  }
  root->SetName("root1");
  root->SetHitTest(false);
  scene.AddObject(root);
  const TvgLoadResult r = root->LoadFromText(text);
  if (!r.Ok()) {
    std::fprintf(stderr, "scene-view: %s: %s at byte %zu\n", opt.file.c_str(), r.Text.Message.c_str(),
                 r.Text.Offset);
    return 1;
  }
  for (const std::string& m : r.Report.Messages) std::fprintf(stderr, "scene-view: skipped: %s\n", m.c_str());
  for (const auto& [objName, popupName] : opt.popups) {
    TvgObject* obj = root->FindChildObj(objName);
    auto* popup = dynamic_cast<TvgPopup*>(root->FindChildObj(popupName));
    if (!obj || !obj->IsVisual() || !popup) {
      std::fprintf(stderr, "scene-view: --open-popup %s=%s: no such object or popup\n", objName.c_str(),
                   popupName.c_str());
      return 1;
    }
    obj->Visual()->OnClick = [popup](TvgObject*) { popup->SetIsOpen(true); };
  }

  int w = opt.width, h = opt.height;
  if (w == 0) {
    w = 640;
    h = 480;
    if (TvgObject* bg = root->FindChildObj("bg"); bg && bg->IsVisual()) {
      w = WindowSide(bg->Visual()->Width());
      h = WindowSide(bg->Visual()->Height());
    }
  }
  const plat::Rect screen = plat::ScreenRect();
  form.SetBounds(screen.Left + (screen.Width() - w) / 2, screen.Top + (screen.Height() - h) / 2, w, h);
  form.GetWindow().SetTitle(plat::FromUtf8(opt.file));
  form.GetWindow().SetTaskbarEntry(true);
  if (!opt.fill.empty()) {
    TvgBrush fill(vgBrushSolid, vgParseColor(opt.fill));
    scene.SetFill(&fill);
  }
  scene.SetTransparency(opt.transparent);
  // Aligned before it joins the form: a transparent scene sizes its layered
  // form to itself as soon as it sits on it.
  scene.SetAlign(plat::Control::Align::Client);
  scene.SetParent(&form);
  scene.Loaded();
  // A window background takes its form once the scene sits on one, as it
  // does when a skin loads into a window's scene.
  if (auto* bg = dynamic_cast<TvgWindowBackground*>(root->FindChildObj("bg"))) bg->Loaded();
  root->Resize();
  scene.v4KeyDown = [&form](TComponent*, Word& key, WideChar&, TShiftState) {
    if (key == 27) form.Close();
  };

  if (!offscreen) {
    plat::StopSignals stop(plat::GuiLoop(), [&form] { form.Close(); });
    form.Show(plat::Activation::Activate);
    plat::GuiLoop().RunUntil([&] { return !form.Visible(); });
    if (opt.dumpText) DumpTexts(root);
    return 0;
  }

  form.Show(plat::Activation::NoActivate);
  plat::ManualLoop& loop = plat::GuiManualLoop();
  loop.RunFor(2);
  plat::Window& win = form.GetWindow();
  for (const Input& in : opt.input) {
    switch (in.kind) {
      case Input::Click: plat::headless::Click(win, in.x, in.y); break;
      case Input::DblClick: plat::headless::DoubleClick(win, in.x, in.y); break;
      case Input::Move: plat::headless::MouseMove(win, in.x, in.y); break;
      case Input::Key: {
        // Keys reach the active window (an open popup's), as typing would.
        plat::Window* active = plat::ActiveWindow();
        plat::headless::Key(active ? *active : win, in.x);
        break;
      }
      case Input::Type: {
        plat::Window* active = plat::ActiveWindow();
        for (char16_t c : plat::FromUtf8(in.text)) plat::headless::Char(active ? *active : win, c);
        break;
      }
      case Input::Wheel:
        plat::headless::MouseMove(win, in.x, in.y);
        plat::headless::Wheel(win, in.delta, in.x, in.y);
        break;
    }
    loop.RunFor(1);
  }
  loop.RunFor(opt.afterMs);
  loop.ProcessPending();
  win.Update();
  if (opt.screenPng) {
    // Windows of popups draw from the loop as well.
    loop.ProcessPending();
    for (TvgPopup* p : TvgPopup::OpenPopups())
      if (p->PopupForm()) p->PopupForm()->GetWindow().Update();
  }
  if (!(opt.screenPng ? plat::headless::DumpScreenPng(opt.png) : plat::headless::DumpPng(win, opt.png))) {
    std::fprintf(stderr, "scene-view: cannot write %s\n", opt.png.c_str());
    return 1;
  }
  if (opt.dumpText) DumpTexts(root);
  return 0;
}

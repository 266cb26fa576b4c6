// scene-view: shows a `.UI` scene file in a scene control on a borderless
// form, the way the skinned windows show theirs.
//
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
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

int Usage() {
  std::fputs(
      "usage: scene-view FILE.UI [--png OUT.png] [--size WxH] [--after MS]\n"
      "                  [--click X,Y]... [--dblclick X,Y]... [--move X,Y]... [--key VK]...\n"
      "                  [--type TEXT]... [--wheel X,Y,D]...\n"
      "                  [--transparent] [--fill #AARRGGBB] [--screen-png]\n"
      "                  [--style FILE] [--open-popup OBJ=POPUP]... [--dump-text]\n",
      stderr);
  return 2;
}

bool ParsePair(const char* s, char sep, int& a, int& b) {
  char* end = nullptr;
  const long x = std::strtol(s, &end, 10);
  if (end == s || *end != sep) return false;
  const char* t = end + 1;
  const long y = std::strtol(t, &end, 10);
  if (end == t || *end != 0) return false;
  if (x < -100000 || x > 100000 || y < -100000 || y > 100000) return false;
  a = static_cast<int>(x);
  b = static_cast<int>(y);
  return true;
}

// "#AARRGGBB", exactly.
bool IsArgbText(const std::string& s) {
  if (s.size() != 9 || s[0] != '#') return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--png") {
      const char* v = next();
      if (!v) return false;
      o.png = v;
    } else if (a == "--size") {
      const char* v = next();
      if (!v || !ParsePair(v, 'x', o.width, o.height) || o.width <= 0 || o.height <= 0 || o.width > kMaxSide ||
          o.height > kMaxSide)
        return false;
    } else if (a == "--after") {
      const char* v = next();
      if (!v) return false;
      char* end = nullptr;
      if (*v < '0' || *v > '9') return false;
      const unsigned long ms = std::strtoul(v, &end, 10);
      if (*end != 0 || ms > 600000) return false;
      o.afterMs = static_cast<std::uint32_t>(ms);
    } else if (a == "--click" || a == "--dblclick" || a == "--move") {
      Input in;
      in.kind = a == "--click" ? Input::Click : a == "--dblclick" ? Input::DblClick : Input::Move;
      const char* v = next();
      if (!v || !ParsePair(v, ',', in.x, in.y)) return false;
      o.input.push_back(in);
    } else if (a == "--key") {
      const char* v = next();
      if (!v) return false;
      char* end = nullptr;
      if (*v < '0' || *v > '9') return false;
      const long vk = std::strtol(v, &end, 10);
      if (*end != 0 || vk <= 0 || vk > 255) return false;
      Input in;
      in.kind = Input::Key;
      in.x = static_cast<int>(vk);
      o.input.push_back(in);
    } else if (a == "--type") {
      const char* v = next();
      if (!v) return false;
      Input in;
      in.kind = Input::Type;
      in.text = v;
      o.input.push_back(in);
    } else if (a == "--wheel") {
      const char* v = next();
      const char* comma = v ? std::strrchr(v, ',') : nullptr;
      Input in;
      in.kind = Input::Wheel;
      if (!comma || !ParsePair(std::string(v, comma).c_str(), ',', in.x, in.y)) return false;
      char* end = nullptr;
      const long d = std::strtol(comma + 1, &end, 10);
      if (end == comma + 1 || *end != 0 || d < -120000 || d > 120000) return false;
      in.delta = static_cast<int>(d);
      o.input.push_back(in);
    } else if (a == "--dump-text") {
      o.dumpText = true;
    } else if (a == "--transparent") {
      o.transparent = true;
    } else if (a == "--fill") {
      const char* v = next();
      if (!v || !IsArgbText(v)) return false;
      o.fill = v;
    } else if (a == "--style") {
      const char* v = next();
      if (!v || !*v) return false;
      o.style = v;
    } else if (a == "--open-popup") {
      const char* v = next();
      const char* eq = v ? std::strchr(v, '=') : nullptr;
      if (!eq || eq == v || !eq[1]) return false;
      o.popups.emplace_back(std::string(v, eq), std::string(eq + 1));
    } else if (a == "--screen-png") {
      o.screenPng = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return false;
    }
  }
  return !o.file.empty();
}

// The whole file, when it is a readable regular file no larger than the
// object-text reader accepts.
bool ReadText(const std::string& path, std::string& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > TvgTextLimits{}.MaxInput) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in && !in.eof()) return false;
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
  if (!Parse(argc, argv, opt)) return Usage();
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

  std::string text;
  if (!ReadText(opt.file, text)) {
    std::fprintf(stderr, "scene-view: cannot read %s\n", opt.file.c_str());
    return 1;
  }

  plat::Form form;
  TvgScene scene(nullptr);
  TvgResources style(nullptr);
  if (!opt.style.empty()) {
    std::string book;
    if (!ReadText(opt.style, book)) {
      std::fprintf(stderr, "scene-view: cannot read %s\n", opt.style.c_str());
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

// The chat editor on a real GtkTextView under a virtual X server
// (run_xvfb.sh): keys typed with XTEST reach the model through the widget's
// input method, Enter gives key press 13 and no line break, a swallowed key
// types nothing, paste takes the clipboard's text, an emoticon shows as a
// picture, one font and background colour, and chat XML reads back what was
// typed. Exit 0 on success, 77 when no display, 1 on failure.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "clipboard.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "richedit.h"
#include "smoke_run.h"
#include "richedit_test_edit.h"
#include "text.h"
#include "vg_richedit.h"

// after our headers: X11 defines None and Window
#include "v2_xtest.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using smoke::Check;

namespace {

Display* g_dpy = nullptr;
Display* Dpy() { return g_dpy; }
using v2xtest::Pump;

// One key by its key symbol, shifted where the symbol needs it, with Ctrl
// held when asked.
void Key(KeySym sym, bool ctrl = false) {
  const KeyCode code = XKeysymToKeycode(Dpy(), sym);
  const bool shift = XkbKeycodeToKeysym(Dpy(), code, 0, 0) != sym;
  const KeyCode shiftCode = XKeysymToKeycode(Dpy(), XK_Shift_L);
  const KeyCode ctrlCode = XKeysymToKeycode(Dpy(), XK_Control_L);
  if (ctrl) XTestFakeKeyEvent(Dpy(), ctrlCode, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(Dpy(), shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(Dpy(), code, True, CurrentTime);
  XTestFakeKeyEvent(Dpy(), code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(Dpy(), shiftCode, False, CurrentTime);
  if (ctrl) XTestFakeKeyEvent(Dpy(), ctrlCode, False, CurrentTime);
  XFlush(Dpy());
  Pump(60);
}

void Type(const std::string& ascii) {
  for (const char c : ascii) Key(c == ' ' ? XK_space : KeySym(static_cast<unsigned char>(c)));
}

}  // namespace

int main() {
  g_dpy = v2xtest::Open();
  if (!g_dpy) return 77;
  const fs::path root = fs::temp_directory_path() / ("richedit_gtk_" + std::to_string(::getpid()));
  fs::create_directories(root / "Emotion");
  const std::string app = root.string() + "/";
  {
    plat::TBitmap32 smile(16, 16);
    smile.Clear(0xffff0000u);
    (void)plat::WriteFileBytes(app + "Emotion/Smile.png", plat::EncodePng(smile));
  }

  TestEdit edit(app);
  plat::RichEdit& model = edit.Edit();
  std::vector<int> presses, downs;
  int changes = 0;
  model.OnKeyPress = [&](char16_t& k) {
    presses.push_back(k);
    if (k == u'q') k = 0;  // swallowed
  };
  model.OnKeyDown = [&](std::uint16_t& k, bool, bool) { downs.push_back(k); };
  model.OnChange = [&] { ++changes; };
  plat::RichFont font;
  font.Size = 14;
  font.Color = 0x000000;
  edit.SetFont(font);
  edit.SetBackColor(0xC0FFFF);  // light yellow (0x00BBGGRR)

  plat::Form form;
  form.SetBounds(40, 40, 320, 140);
  form.SetColor(0xFF404040u);
  plat::RichEditControl host(model);
  host.SetParent(&form);
  host.SetBounds(10, 10, 300, 120);
  form.Show();
  Pump(500);

  v2xtest::Click(Dpy(), 40 + 10 + 150, 40 + 10 + 60);
  Type("ab<c>{d}");
  Key(XK_Return);
  Type("qz");
  Check(model.Items().size() == 1 && plat::ToUtf8(model.Items()[0].Text) == "ab<c>{d}z",
        "typed text reached the model, Enter and the swallowed key left out: '" +
            (model.Items().empty() ? std::string() : plat::ToUtf8(model.Items()[0].Text)) + "'");
  Check(std::find(presses.begin(), presses.end(), 13) != presses.end(), "Enter gives key press 13");
  Check(std::find(downs.begin(), downs.end(), 13) != downs.end() &&
            std::find(downs.begin(), downs.end(), 'A') != downs.end(),
        "key down events for Enter and letters");
  Check(changes > 0, "change events");

  Key(XK_BackSpace);
  Check(model.Length() == 8, "backspace erased one character");
  edit.InsertEmotion(plat::FromUtf8(app + "Emotion/Smile.png"));
  Type("e");
  Pump(300);

  // Paste takes text only.
  plat::SetClipboardText(u"粘贴");
  Pump(100);
  Key(XK_v, true);
  Pump(200);
  const auto items = model.Items();
  Check(items.size() == 3 && items[1].ItemKind == plat::RichItem::Kind::Picture &&
            plat::ToUtf8(items[2].Text) == "e粘贴",
        "picture between two runs, pasted text after the typed one");

  // A caret moved in the widget is read back: Home, then typing goes first.
  Key(XK_Home);
  Type("x");
  Check(model.Items().size() == 3 && plat::ToUtf8(model.Items()[0].Text) == "xab<c>{d}",
        "the widget's caret move reached the model");

  const plat::Bitmap32 shot = v2xtest::Shot("richedit_gtk");
  Check(shot.Width > 0, "screenshot taken");
  const plat::Rect box{50, 50, 350, 170};
  Check(v2xtest::CountNear(shot, box, 0xff0000, 8) >= 200, "the emoticon shows in the editor");
  Check(v2xtest::CountNear(shot, box, 0xffffc0, 4) >= 10000, "the background colour fills the editor");
  Check(v2xtest::CountNear(shot, box, 0x000000, 60) >= 20, "glyph pixels in the font colour");

  const std::string xml = plat::ToUtf8(edit.XmlStr());
  std::printf("%s\n", xml.c_str());
  Check(xml.find("Class=\"TEXT\" Text=\"xabcd\"") != std::string::npos, "XmlStr: the first run without brackets");
  Check(xml.find("Class=\"PIC\" Src=\"{APPDIR}Emotion/Smile.png\"") != std::string::npos ||
            xml.find("Class=\"PIC\" Src=\"{APPDIR}Emotion\\Smile.png\"") != std::string::npos,
        "XmlStr: the picture from the program folder");
  Check(xml.find("Text=\"e粘贴\"") != std::string::npos, "XmlStr: the last run");
  Check(xml.find("FontSize=\"17\"") != std::string::npos && xml.find("BackColor=\"#ffffc0\"") != std::string::npos,
        "XmlStr: one font and the background colour");

  // The content written back into the editor shows again.
  edit.SetXmlStr(plat::FromUtf8(xml));
  Pump(200);
  Check(plat::ToUtf8(edit.XmlStr()) == xml, "XmlStr read back into the editor gives the same message");

  // A text longer than the editor, the caret at its end: the wheel scrolls
  // the lines up and down again.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  model.Clear();
  model.InsertText(plat::FromUtf8(words));
  Pump(300);
  const plat::Rect inner{52, 52, 348, 168};
  auto lines = [&] { return v2xtest::Shot("richedit_gtk_scroll"); };
  const plat::Bitmap32 atEnd = lines();
  auto differ = [&](const plat::Bitmap32& a, const plat::Bitmap32& b) {
    int n = 0;
    for (int y = inner.Top; y < inner.Bottom; ++y)
      for (int x = inner.Left; x < inner.Right; ++x) n += v2xtest::At(a, x, y) != v2xtest::At(b, x, y);
    return n;
  };
  v2xtest::MovePointer(Dpy(), 40 + 10 + 150, 40 + 10 + 60);
  for (int i = 0; i < 12; ++i) v2xtest::Click(Dpy(), 40 + 10 + 150, 40 + 10 + 60, 4);
  const plat::Bitmap32 atTop = lines();
  const int up = differ(atEnd, atTop);
  Check(up > 200, "the wheel scrolls the editor's lines up (" + std::to_string(up) + " pixels changed)");
  for (int i = 0; i < 12; ++i) v2xtest::Click(Dpy(), 40 + 10 + 150, 40 + 10 + 60, 5);
  const int down = differ(atTop, lines());
  Check(down > 200, "and down again (" + std::to_string(down) + " pixels changed)");

  // A look changed while the editor shows reaches the widget: the new
  // background fills it, and the line spacing follows the font's size each
  // way (no spacing kept from another size).
  auto* view = GTK_TEXT_VIEW(model.FocusWidget());
  const int spacing14 = gtk_text_view_get_pixels_below_lines(view);
  Check(spacing14 > 0 && gtk_text_view_get_pixels_inside_wrap(view) == spacing14,
        "lines spaced below and between wrapped lines at 14 pt (" + std::to_string(spacing14) + ")");
  font.Size = 28;
  edit.SetFont(font);
  const int spacing28 = gtk_text_view_get_pixels_below_lines(view);
  Check(spacing28 > spacing14, "wider spacing at 28 pt (" + std::to_string(spacing28) + ")");
  font.Size = 14;
  edit.SetFont(font);
  Check(gtk_text_view_get_pixels_below_lines(view) == spacing14, "the 14 pt spacing again at 14 pt");
  model.Clear();
  edit.SetBackColor(0xFFC0C0);  // light blue
  Pump(300);
  const plat::Bitmap32 blue = v2xtest::Shot("richedit_gtk_recoloured");
  Check(v2xtest::CountNear(blue, box, 0xc0c0ff, 4) >= 10000 && v2xtest::CountNear(blue, box, 0xffffc0, 4) == 0,
        "a background set while the editor shows fills it");

  form.Hide();
  fs::remove_all(root);
  return smoke::Failures() == 0 ? 0 : 1;
}

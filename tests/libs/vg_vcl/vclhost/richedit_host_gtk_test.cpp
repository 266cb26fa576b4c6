// The chat editor as the scenes host it (TvgRichEditControl) on a real
// window under a virtual X server (run_xvfb.sh): the editor's GtkTextView is
// the control's face, so a click gives it the keyboard, typed keys reach the
// editor's model, Enter reaches its key handler without a line break, focus
// set by the program brings the keyboard back, and a picture inserted into
// the editor shows on the screen. Exit 0 on success,
// 77 when no display, 1 on failure.
#include <algorithm>
#include <string>
#include <vector>

#include "forms.h"
#include "gfx.h"
#include "richedit.h"
#include "smoke_run.h"
#include "text.h"
#include "vg_richedit.h"
#include "vg_vclhosts.h"

// after our headers: X11 defines None and Window
#include "v2_xtest.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

using smoke::Check;

namespace {

Display* g_dpy = nullptr;

void Key(KeySym sym) {
  const KeyCode code = XKeysymToKeycode(g_dpy, sym);
  XTestFakeKeyEvent(g_dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(g_dpy, code, False, CurrentTime);
  XFlush(g_dpy);
  v2xtest::Pump(60);
}

}  // namespace

int main() {
  g_dpy = v2xtest::Open();
  if (!g_dpy) return 77;

  plat::Form form;
  form.SetBounds(40, 40, 320, 140);
  form.SetColor(0xFF404040u);
  TvgRichEditControl host;
  host.SetParent(&form);
  host.SetBounds(10, 10, 300, 120);
  TvgVclRichEdit& editor = host.Editor();
  std::vector<int> presses;
  editor.Edit().OnKeyPress = [&](char16_t& k) {
    presses.push_back(k);
    if (k == 13) k = 0;
  };
  form.Show();
  v2xtest::Pump(500);

  v2xtest::Click(g_dpy, 40 + 10 + 150, 40 + 10 + 60);
  for (KeySym s : {XK_h, XK_o, XK_s, XK_t}) Key(s);
  Key(XK_Return);
  v2xtest::Pump(200);
  const std::string text = plat::ToUtf8(editor.Text2());
  Check(text == "host", "keys typed into the hosted editor reach its model: '" + text + "'");
  Check(std::find(presses.begin(), presses.end(), 13) != presses.end(), "Enter reaches the key handler");

  // Focus given by the program (as after a send) brings the keyboard back
  // from another control.
  TvgRichEditControl other;
  other.SetParent(&form);
  other.SetBounds(10, 135, 300, 4);
  form.SetBounds(40, 40, 320, 150);
  v2xtest::Pump(300);
  v2xtest::Click(g_dpy, 40 + 10 + 150, 40 + 136);
  Key(XK_a);
  const bool moved = plat::ToUtf8(other.Editor().Text2()) == "a";
  Check(moved, "a click into another editor takes the keyboard there");
  host.SetFocus();
  v2xtest::Pump(200);
  Key(XK_s);
  Check(plat::ToUtf8(editor.Text2()) == "hosts", "focus set by the program brings the keys back to the editor: '" +
                                                   plat::ToUtf8(editor.Text2()) + "'");

  // A red picture at the caret shows in the editor's place on the screen.
  plat::TBitmap32 red(16, 16);
  red.Clear(0xffff0000u);
  editor.Edit().InsertPicture(red, 1);
  v2xtest::Pump(300);
  const plat::Bitmap32 shot = v2xtest::Shot("richedit_host_gtk");
  Check(shot.Width > 0, "screenshot taken");
  const plat::Rect box{50, 50, 350, 170};
  Check(v2xtest::CountNear(shot, box, 0xff0000, 8) >= 200, "the picture shows in the hosted editor");
  Check(v2xtest::CountNear(shot, box, 0x000000, 60) >= 20, "the typed glyphs show in the hosted editor");

  form.Hide();
  return smoke::Failures() == 0 ? 0 : 1;
}

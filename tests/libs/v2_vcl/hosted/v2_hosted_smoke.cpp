// Every skinned class that owns a real window control, from one layout
// (tests/fixtures/v2hosted/allcontrols.xml), on a real GTK window under
// xvfb-run (run_xvfb.sh). Keys typed and clicks made through XTEST reach
// the edit and the 10,000-row owner-drawn user list; the wheel scrolls the
// list; the picture view shows a known picture; a right click on the list
// opens the styled popup menu as a GtkMenu, whose hovered item lights up
// and whose chosen item's click arrives from the loop. Photographs taken
// with ImageMagick `import` stay in v2_artifacts/ of the build folder
// (hosted_*.png). Exit 0 on success, 77 without a display, 1 on failure.
#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <string>

#include "loop.h"
#include "menus.h"
#include "smoke_run.h"
#include "text.h"
#include "uv2CustMng.h"
#include "uv2EditCtl.h"
#include "uv2HintWindow.h"
#include "uv2Register.h"
#include "uv2StdCtl.h"
#include "uv2VTree.h"
#include "vg_menustyler.h"
#include "../../../support/gtk_menu_probe.h"

#include "v2_xtest.h"  // last: X11 defines None and Window

using namespace plat;

namespace {

using smoke::Check;
using v2xtest::At;
using v2xtest::Hex;
using v2xtest::MovePointer;
using v2xtest::PressLeft;
using v2xtest::Pump;

// Runs the loop until done, at most ms milliseconds.
void PumpUntil(int ms, const std::function<bool()>& done) { smoke::Pump(GuiLoop(), ms, done); }
using v2xtest::Shot;

constexpr std::uint32_t kPicture = 0x3366CC, kSelRow = 0x2040A0, kIconFill = 0x00A000;

void Button(Display* dpy, unsigned button) {
  XTestFakeButtonEvent(dpy, button, True, CurrentTime);
  XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  XFlush(dpy);
  Pump(250);
}

void Type(Display* dpy, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
  Pump(100);
}

// The drawing area of the shown menu's item i.
GtkWidget* MenuArea(const PopupMenu& menu, int i) {
  GtkWidget* row = menuprobe::MenuRow(menu, i);
  return row ? gtk_bin_get_child(GTK_BIN(row)) : nullptr;
}

}  // namespace

int main() {
  Display* dpy = v2xtest::Open();
  if (!dpy) return 77;
  v2RegisterControls();
  MovePointer(dpy, 630, 470);
  {
    Form form;
    form.SetBounds(20, 20, 600, 420);
    Tv2CustMng mng;
    mng.SetMode(v2mControl);
    mng.SetAlign(Control::Align::Client);
    mng.SetParent(&form);
    mng.LoadFromUiFile(FromUtf8(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2hosted/allcontrols.xml"));
    auto* edit = dynamic_cast<Tv2Edit*>(mng.FindObjByName("edit"));
    auto* listbox = dynamic_cast<Tv2ListBox*>(mng.FindObjByName("listbox"));
    auto* listview = dynamic_cast<Tv2ListView*>(mng.FindObjByName("listview"));
    auto* combo = dynamic_cast<Tv2Combobox*>(mng.FindObjByName("combo"));
    auto* image = dynamic_cast<Tv2Image32*>(mng.FindObjByName("image"));
    auto* users = dynamic_cast<Tv2List*>(mng.FindObjByName("users"));
    auto* columns = dynamic_cast<Tv2VTListView*>(mng.FindObjByName("columns"));
    auto* icons = dynamic_cast<Tv2VTIconView*>(mng.FindObjByName("icons"));
    auto* grid = dynamic_cast<Tv2VirtualTreeView*>(mng.FindObjByName("grid"));
    Check(edit && listbox && listview && combo && image && users && columns && icons && grid,
          "every hosted class came from the layout");
    if (smoke::Failures()) return 1;

    int changes = 0;
    edit->Obj().OnChange = [&](NativeControl*) { ++changes; };
    listbox->Obj().SetItems({u"甲", u"乙", u"丙"});
    listview->Obj().SetColumns({{u"名字", 90}, {u"号码", 80}});
    listview->Obj().Add({u"小明", {u"1001"}});
    combo->Obj().Add(u"公开", 1);
    combo->Obj().Add(u"私密", 2);
    combo->SetSelObjectID(2);
    TBitmap32 pic;
    Check(pic.SetSize(40, 20), "a picture");
    pic.Clear(0xFF000000u | kPicture);
    image->Obj().SetStretch(true);
    image->Obj().SetPicture(pic);

    // the room's user list: face, nickname and two icons per row
    for (int id = 1; id <= 10000; ++id)
      users->Obj().Add(id, u"用户" + FromUtf8(std::to_string(id)), id % 2 ? 44 : 48, TvSameID::Refuse);
    users->Obj().OnDrawItem3 = [](TvgVclVirtualTree*, const Tv2PaintInfo& p) {
      TBitmap32& b = *p.Buffer;
      b.Clear(p.IsSel ? 0xFF000000u | kSelRow : p.IsHot ? 0xFFE8F0FFu : 0xFFFFFFFFu);
      b.FillRect({6, 6, 38, 38}, 0xFF000000u | std::uint32_t(p.ID * 2654435761u >> 8));
      b.Font().Color = p.IsSel ? 0xFFFFFF : 0;
      b.Textout(46, 8, p.Str);
      b.FillRect({b.Width - 40, 8, b.Width - 24, 24}, 0xFFE0A000u);
      b.FillRect({b.Width - 20, 8, b.Width - 4, 24}, 0xFF00A0E0u);
    };
    for (int i = 1; i <= 20; ++i) columns->Add(i, u"行" + FromUtf8(std::to_string(i)), 20, TvSameID::Refuse);
    for (int i = 1; i <= 9; ++i) {
      icons->Add(i, i, FromUtf8(std::to_string(i)), TvItemHint(u"表情" + FromUtf8(std::to_string(i))));
      grid->Add(i, i, FromUtf8(std::to_string(i)), TvItemHint(u""));
    }
    icons->OnV2DrawItem = [](Tv2VTIconView*, int id, int, const UnicodeString&, bool sel, bool hot,
                             TBitmap32& buf, const Rect&) {
      buf.Clear(sel ? 0xFF0000A0u : hot ? 0xFFA0A000u : id ? 0xFF000000u | kIconFill : 0xFFFFFFFFu);
    };

    // the styled menu of the user list
    PopupMenu menu;
    bool chosen = false;
    menu.Items().Add(u"查看资料");
    menu.Items().Add(u"-");
    menu.Items().Add(u"私聊", [&](MenuItem*) { chosen = true; });
    menu.Items().Items(2)->Checked = true;
    menu.Items().Add(u"踢出")->Enabled = false;
    V2Menu().SetPopMenu(menu, true);
    users->Obj().PopupMenu = [&](int x, int y) { menu.Popup(x, y); };

    form.Show(Activation::Activate);
    PumpUntil(3000, [&] { return form.GetWindow().PaintCount() > 0; });
    Pump(600);
    const Rect b = form.GetWindow().Bounds();
    Bitmap32 shot = Shot("hosted_all");
    Check(!shot.Empty(), "screenshot taken");
    Check(At(shot, b.Left + 10, b.Top + 23) == 0xB7CEDC, "the edit's light frame: " + Hex(At(shot, b.Left + 10, b.Top + 23)));
    Check(At(shot, b.Left + 105, b.Top + 380) == kPicture,
          "the picture view shows the picture: " + Hex(At(shot, b.Left + 105, b.Top + 380)));
    Check(At(shot, b.Left + 450, b.Top + 30) == kIconFill,
          "the icon grid's owner-drawn cell: " + Hex(At(shot, b.Left + 450, b.Top + 30)));
    Check(At(shot, b.Left + 300, b.Top + 30) == 0xFFFFFF, "the user list's rows: " + Hex(At(shot, b.Left + 300, b.Top + 30)));

    // typing into the edit
    MovePointer(dpy, b.Left + 105, b.Top + 23, 100);
    Button(dpy, 1);
    PumpUntil(1000, [&] { return edit->IsEdited(); });
    Check(edit->IsEdited() && edit->IsMouseEnter(), "a click focuses the edit, which shows its hover look");
    Type(dpy, XK_a);
    Type(dpy, XK_b);
    Type(dpy, XK_c);
    PumpUntil(1000, [&] { return edit->Obj().Text() == u"abc"; });
    Check(edit->Obj().Text() == u"abc", "typed keys reach the edit: '" + ToUtf8(edit->Obj().Text()) + "'");
    Check(changes >= 3, "each key fires the change event: " + std::to_string(changes));

    // a click selects a row of the owner-drawn list (row 2: y 92 to 136)
    MovePointer(dpy, b.Left + 350, b.Top + 10 + 100, 100);
    Button(dpy, 1);
    Pump(300);
    Check(users->Obj().GetSelected_ID() == 3, "the click selects user 3: " + std::to_string(users->Obj().GetSelected_ID()));
    shot = Shot("hosted_selected");
    Check(At(shot, b.Left + 300, b.Top + 10 + 130) == kSelRow,
          "the selected row draws selected: " + Hex(At(shot, b.Left + 300, b.Top + 10 + 130)));

    // the wheel scrolls it
    Button(dpy, 5);
    Pump(300);
    Check(users->Obj().Tree().TopY() > 0, "the wheel scrolls: top " + std::to_string(users->Obj().Tree().TopY()));

    // a right click opens the styled menu
    MovePointer(dpy, b.Left + 300, b.Top + 60, 100);
    XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
    XFlush(dpy);
    Pump(200);
    XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
    XFlush(dpy);
    PumpUntil(2000, [&] {
      GtkWidget* area = MenuArea(menu, 0);
      return area && gtk_widget_get_mapped(area);
    });
    Pump(500);
    GtkWidget* first = MenuArea(menu, 0);
    Check(first != nullptr, "the menu shows as a GtkMenu");
    if (first) {
      int mx = 0, my = 0, fx = 0, fy = 0;
      menuprobe::ScreenOf(first, 0, 0, mx, my);
      menuprobe::ScreenOf(static_cast<GtkWidget*>(menu.NativeMenu()), 0, 0, fx, fy);
      const int w = gtk_widget_get_allocated_width(first);
      int mw = 0, mh = 0;
      V2Menu().MeasureItem(menu.Items().Items(0), mw, mh);
      Check(w == mw && gtk_widget_get_allocated_height(first) == mh,
            "the first item has its measured size: " + std::to_string(w) + " for " + std::to_string(mw));
      // the pointer off the menu: nothing is lit
      MovePointer(dpy, mx - 40, my + 150, 400);
      shot = Shot("hosted_menu");
      Check(At(shot, mx + 8, my + 10) == 0xA6CAF0, "the light-blue column: " + Hex(At(shot, mx + 8, my + 10)));
      Check(At(shot, mx + w - 4, my + 10) == 0xFFFFFF, "white items: " + Hex(At(shot, mx + w - 4, my + 10)));
      Check(At(shot, fx, fy + 10) == 0x3C3C3C,
            "the flat frame on the menu's window: " + Hex(At(shot, fx, fy + 10)) + " at " + std::to_string(mx - fx));
      // hovering lights the item up
      MovePointer(dpy, mx + w / 2, my + 10, 400);
      shot = Shot("hosted_menu_hover");
      Check(At(shot, mx + w - 4, my + 10) == 0xB9D1EA,
            "the hovered item is selected: " + Hex(At(shot, mx + w - 4, my + 10)));
      // the third row (after the 3-pixel separator) is chosen by a click
      MovePointer(dpy, mx + w / 2, my + 20 + 3 + 10, 300);
      PressLeft(dpy, true);
      PressLeft(dpy, false);
      PumpUntil(1000, [&] { return chosen; });
      Check(chosen, "the chosen item's click came from the loop");
      Check(!menu.IsOpen() && menu.NativeMenu() == nullptr, "and the menu closed");
    }
    v2FreeHintWindow();
  }
  std::printf("%s\n", smoke::Failures() ? "FAILED" : "ok");
  return smoke::Failures() ? 1 : 0;
}

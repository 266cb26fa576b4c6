/*
 * Styles popup menus by owner drawing. SetPopMenu walks the menu's items and ties their measure
 * and draw events to the styler, so opening a menu calls back into MeasureItem and DrawItem, and
 * into DrawFlatFrame while the flat flag is set. The handlers hold the styler itself, not a copy,
 * so it must outlive the menus it styled. Colours kept in VCL order pass through VclColorToArgb
 * before they reach a canvas.
 */
#include "vg_menustyler.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kColumnBgr = 0xF0CAA6;  // sky blue, VCL order
constexpr std::uint32_t kLineGrey = 0xFF7F7F7Fu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

plat::Font32 MenuFont(bool bold, std::uint32_t argb) {
  plat::Font32 f;
  f.Name = u"新宋体";
  f.Size = 9;
  f.Bold = bold;
  // The mask drops the alpha byte, so an opaque ARGB pixel can be passed in as it is.
  f.Color = argb & 0xFFFFFFu;
  return f;
}

// Hooks one item to the styler.
void Hook(TV5Menu& styler, plat::MenuItem* item) {
  // Assigning replaces the earlier handler, so styling a menu again does not stack hooks.
  item->OnMeasureItem = [&styler](plat::MenuItem* sender, plat::TBitmap32&, int& w, int& h) {
    styler.MeasureItem(sender, w, h);
  };
  item->OnAdvancedDrawItem = [&styler](plat::MenuItem* sender, plat::TBitmap32& canvas, const plat::Rect& r,
                                       bool selected) { styler.DrawItem(sender, canvas, r, selected); };
}

}  // namespace

std::uint32_t VclColorToArgb(std::uint32_t bgr) {
  // Red and blue change places, green stays and alpha is set: 0xF0CAA6 becomes 0xFFA6CAF0.
  return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

TV5Menu& V5Menu() {
  static TV5Menu instance;
  return instance;
}

TV2Menu& V2Menu() {
  static TV2Menu instance;
  return instance;
}

void TV5Menu::SetPopMenu(plat::PopupMenu& fPopMenu, bool vFlatMenu) {
  fPopMenu.AutoHotkeys = false;
  fPopMenu.OwnerDraw = true;
  FFlatMenu = vFlatMenu;
  plat::MenuItem& root = fPopMenu.Items();
  for (int i = 0; i < root.Count(); ++i) {
    plat::MenuItem* first = root.Items(i);
    Hook(*this, first);
    for (int j = 0; j < first->Count(); ++j) Hook(*this, first->Items(j));
  }
  // the frame goes with the menu's window; whether it shows is the flag of
  // the last call
  fPopMenu.OnDrawFrame = [this](plat::TBitmap32& picture, const plat::Rect& w) {
    if (FFlatMenu) DrawFlatFrame(picture, w);
  };
}

void TV5Menu::MeasureItem(plat::MenuItem* Sender, int& Width, int& Height) const {
  Height = Sender->IsLine() ? kLineHeight : kItemHeight;
  // against the item's siblings: the first level's parent is the menu's
  // unnamed root, a submenu's its own item
  int widest = kMinTextWidth;
  if (const plat::MenuItem* parent = Sender->Parent()) {
    const plat::Font32 font = MenuFont(false, 0);
    for (int i = 0; i < parent->Count(); ++i)
      widest = std::max(widest, plat::MeasureText(font, parent->Items(i)->Caption).Width);
  }
  // Siblings all get the same width: with the widest caption at 80 pixels each reports 110, and
  // with none above 30 each reports 60.
  Width = kExtraWidth + widest;
}

void TV5Menu::DrawItem(plat::MenuItem* Sender, plat::TBitmap32& ACanvas, const plat::Rect& ARect,
                       bool Selected) const {
  // Painting goes from back to front: the selection covers part of the column, so the check mark
  // and caption must come after it.
  ACanvas.FillRect({ARect.Left, ARect.Top, kColumnRight, ARect.Bottom}, VclColorToArgb(kColumnBgr));
  ACanvas.FillRect({kColumnRight, ARect.Top, ARect.Right, ARect.Bottom}, kWhite);
  if (Selected) {
    const plat::Rect sel{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1};
    ACanvas.FillRect(sel, plat::syscolor::GradientActiveCaption);
    ACanvas.FrameRect(sel, plat::syscolor::Desktop);
  }
  if (Sender->Checked) {
    ACanvas.Font() = MenuFont(true, 0);
    ACanvas.Textout(5, ARect.Top + 3, Sender->RadioItem ? u"●" : u"√");
  }
  if (Sender->IsLine()) {
    // In a row 3 pixels high the inset of one above and below leaves a line one pixel thick.
    ACanvas.FillRect({kLineLeft, ARect.Top + 1, ARect.Right, ARect.Bottom - 1}, kLineGrey);
    return;
  }
  ACanvas.Font() = MenuFont(false, Sender->Enabled ? 0 : plat::syscolor::ActiveBorder);
  ACanvas.Textout(kLineLeft, ARect.Top + 4, Sender->Caption);
}

void TV5Menu::DrawFlatFrame(plat::TBitmap32& ACanvas, const plat::Rect& W) const {
  // Leaves the top row, the bottom row and the right column of W free for the pen lines below: W
  // of 0,0,100,50 gives 0,1,99,49.
  const plat::Rect outer{W.Left, W.Top + 1, W.Right - 1, W.Bottom - 1};
  ACanvas.FrameRect(outer, VclColorToArgb(fMenuBackColor));
  ACanvas.FrameRect({outer.Left + 1, outer.Top + 1, outer.Right - 1, outer.Bottom - 1}, kWhite);
  const std::uint32_t pen = VclColorToArgb(fFormBackColor);
  ACanvas.FillRect({W.Left, W.Bottom - 1, W.Right - 1, W.Bottom}, pen);       // bottom, left to right
  ACanvas.FillRect({W.Right - 1, W.Top + 1, W.Right, W.Bottom}, pen);        // right, up
  ACanvas.FillRect({W.Left + 1, W.Top, W.Right, W.Top + 1}, pen);            // top, right to left
}

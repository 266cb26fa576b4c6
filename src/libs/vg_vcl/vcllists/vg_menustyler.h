// The popup menu styler of both skinned frameworks: a light-blue column for
// the check mark, white items, a bold "√" or "●", the caption in 新宋体 9
// points, rows of 20 pixels (separators 3) and, when asked for, a flat
// frame round the menu, drawn by the menu's own window.
//
// One class; the scene framework's instance is V5Menu(), the XML layouts'
// V2Menu(), each made on first use and living to the end. A menu is styled
// once its items exist: the first level and their children are hooked,
// deeper items keep the default look, and so do items added later until
// the menu is styled again. The flat flag of the last call applies to all
// menus the instance styled. GUI thread only.
#pragma once

#include <cstdint>

#include "menus.h"

class TV5Menu {
 public:
  // Colours in VCL order (blue, green, red), as the skins write them.
  std::uint32_t MenuBackColor() const { return fMenuBackColor; }
  void SetMenuBackColor(std::uint32_t bgr) { fMenuBackColor = bgr; }
  std::uint32_t FormBackColor() const { return fFormBackColor; }
  void SetFormBackColor(std::uint32_t bgr) { fFormBackColor = bgr; }
  bool FlatMenu() const { return FFlatMenu; }

  void SetPopMenu(plat::PopupMenu& fPopMenu, bool vFlatMenu);

  // What the hooks do, for the menus and for tests.
  void MeasureItem(plat::MenuItem* Sender, int& Width, int& Height) const;
  void DrawItem(plat::MenuItem* Sender, plat::TBitmap32& ACanvas, const plat::Rect& ARect, bool Selected) const;
  void DrawFlatFrame(plat::TBitmap32& ACanvas, const plat::Rect& W) const;

  // The fixed look.
  static constexpr int kItemHeight = 20;
  static constexpr int kLineHeight = 3;
  static constexpr int kColumnRight = 24;   // the light-blue column ends here
  static constexpr int kLineLeft = 26;      // separators and captions start here
  static constexpr int kMinTextWidth = 30;  // narrower captions count as this
  static constexpr int kExtraWidth = 30;

 private:
  std::uint32_t fMenuBackColor = 0x3C3C3C;
  std::uint32_t fFormBackColor = 0xAAAAAA;
  bool FFlatMenu = false;
};

// The XML layouts' styler is the same class.
using TV2Menu = TV5Menu;

TV5Menu& V5Menu();
TV2Menu& V2Menu();

// A VCL colour (0x00BBGGRR) as an opaque ARGB pixel.
std::uint32_t VclColorToArgb(std::uint32_t bgr);

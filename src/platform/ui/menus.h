// Popup menus: a tree of items (name, caption, visible, enabled, checked,
// radio, children, click) that pops up at a screen point. An item may be
// measured and drawn by its owner (the menu styler does so); an item
// without hooks gets the default drawing. A chosen item's click comes
// later, from the loop, after the menu has closed.
//
// The open menu is state on both backends: tests (and the windows' own
// keyboard handling) open it, move the highlight, choose an item and take
// the picture of any open level. Where menus show windows (the GTK
// backend, or when asked for) each open level is a window of its own that
// shows the level's picture: the pointer highlights, a click chooses, a
// press elsewhere, Escape or a lost pointer grab closes; Up, Down, Enter,
// Left and Right work the highlight from the keyboard.
//
// Ownership: the menu owns its items; an item owns its children. GUI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap32.h"
#include "types.h"

namespace plat {

class Window;

// The window system's colours the menus use (the classic desktop's).
namespace syscolor {
constexpr std::uint32_t Desktop = 0xFF000000u;
constexpr std::uint32_t GradientActiveCaption = 0xFFB9D1EAu;
constexpr std::uint32_t ActiveBorder = 0xFFB4B4B4u;
constexpr std::uint32_t Menu = 0xFFF0F0F0u;
constexpr std::uint32_t MenuText = 0xFF000000u;
constexpr std::uint32_t Highlight = 0xFF3399FFu;
constexpr std::uint32_t HighlightText = 0xFFFFFFFFu;
constexpr std::uint32_t GrayText = 0xFF6D6D6Du;
}  // namespace syscolor

class MenuItem {
 public:
  MenuItem() = default;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  UnicodeString Name;
  UnicodeString Caption;  // "-": a separator
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  bool RadioItem = false;
  std::int64_t Tag = 0;
  std::function<void(MenuItem* sender)> OnClick;
  // Owner measuring: width and height come in with the default size.
  std::function<void(MenuItem* sender, TBitmap32& canvas, int& width, int& height)> OnMeasureItem;
  // Owner drawing of the item's rectangle r of the menu's picture.
  std::function<void(MenuItem* sender, TBitmap32& canvas, const Rect& r, bool selected)> OnAdvancedDrawItem;

  bool IsLine() const { return Caption == u"-"; }
  MenuItem* Parent() const { return parent_; }
  int Count() const { return int(items_.size()); }
  MenuItem* Items(int i) const { return i >= 0 && i < Count() ? items_[std::size_t(i)].get() : nullptr; }
  MenuItem* Add(std::unique_ptr<MenuItem> item);
  MenuItem* Add(const UnicodeString& caption, std::function<void(MenuItem*)> onClick = {});
  void Clear() { items_.clear(); }
  MenuItem* Find(const UnicodeString& name);  // depth first, this one included

  // Size and picture as a menu shows the item: through the hooks when the
  // menu is owner-drawn and the item has them, else the default look.
  void Measure(TBitmap32& canvas, int& width, int& height, bool ownerDraw);
  void Draw(TBitmap32& canvas, const Rect& r, bool selected, bool ownerDraw);

 private:
  MenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // The unnamed root; its children are the first level.
  MenuItem& Items() { return root_; }
  // The menu's items measure and draw themselves through their hooks
  // (off: the default look for all).
  bool OwnerDraw = false;
  // Accelerator letters are added to captions automatically (off: captions
  // stay as written).
  bool AutoHotkeys = true;
  // Drawn over each open level's picture after its items (the styler's
  // flat frame); r is the level's whole picture.
  std::function<void(TBitmap32& picture, const Rect& r)> OnDrawFrame;
  std::function<void(PopupMenu* sender)> OnPopup;

  // Opens the menu with its top-left corner at the screen point; returns
  // at once (the menu runs from the loop).
  void Popup(int x, int y);
  void Close();
  bool IsOpen() const;
  // Where it was last opened.
  int PopupX() const { return popupX_; }
  int PopupY() const { return popupY_; }

  // ---- the open menu (headless; on GTK they act on the shown menu) ----
  // Open levels: 0 is the first level; a highlighted item with children
  // opens the next.
  int OpenLevels() const { return int(open_.size()); }
  // The shown items of a level, top to bottom, and their rectangles.
  std::vector<MenuItem*> LevelItems(int level) const;
  std::vector<Rect> LevelRects(int level);
  // Highlights the shown item `index` of a level (-1: none), closing deeper
  // levels and opening its children.
  void Hover(int level, int index);
  // Chooses an item: the menu closes and its click is posted to the loop.
  // Disabled items, separators and items with children are not chosen.
  bool Choose(MenuItem* item);
  // The picture of an open level, as the menu window shows it.
  TBitmap32 LevelPicture(int level);

  // Whether open levels show as windows (on by default on the GTK backend).
  bool ShowsWindows() const;
  void SetShowsWindows(bool on);
  // The window of an open level while it shows; nullptr otherwise.
  Window* LevelWindow(int level) const;

 private:
  class View;
  friend class View;
  // Brings the level windows in line with the open levels.
  void SyncView();

  struct Level {
    MenuItem* parent;
    int hot = -1;
  };
  void Layout(int level, std::vector<Rect>& rects, int& width);

  MenuItem root_;
  std::vector<Level> open_;
  int popupX_ = 0, popupY_ = 0;
  int showWindows_ = -1;  // -1: as the backend says
  std::unique_ptr<View> view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plat

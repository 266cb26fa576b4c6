// The program's icon in the notification area: a picture from an .ico
// file, a hint, a popup menu on the right button and a click event on the
// left one. The menu is either a plain list of captions (SetMenu) or one
// of the program's popup menus (SetPopupMenu), which may be owner-drawn
// and opens at the pointer.
//
// Two backends, following the windows' choice (window.h): GTK shows a
// status icon; the headless one keeps the state, and tests inject clicks
// and menu choices. The object owns its icon; everything runs on the GUI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

namespace plat {

class PopupMenu;

struct TrayMenuItem {
  UnicodeString Caption;
  std::function<void()> OnClick;
};

class TrayIcon {
 public:
  TrayIcon();
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Loads the icon picture from an .ico file (the first, largest image);
  // false when the file is missing or not an icon (the old picture stays).
  bool LoadIconFile(const std::string& path);
  bool HasIcon() const { return hasIcon_; }
  // Width and height of the loaded picture (0 when none).
  int IconWidth() const { return iconWidth_; }
  int IconHeight() const { return iconHeight_; }

  void SetHint(const UnicodeString& text);
  const UnicodeString& Hint() const { return hint_; }
  void SetMenu(std::vector<TrayMenuItem> items);
  const std::vector<TrayMenuItem>& Menu() const { return menu_; }
  // The right button's menu in place of the plain one (not owned: it must
  // live as long as it is set here); nullptr goes back to the plain one.
  void SetPopupMenu(PopupMenu* menu) { popup_ = menu; }
  PopupMenu* GetPopupMenu() const { return popup_; }
  // Shown in the notification area (only with a picture).
  void SetVisible(bool on);
  bool Visible() const { return visible_; }
  // The icon shows and the desktop has a notification area showing it: a
  // window hidden to the tray can be brought back from there.
  bool InTrayArea() const { return visible_ && hasIcon_ && backend_->Embedded(); }
  // A left click on the icon.
  std::function<void()> OnClick;

  // What the backends call on input: the click handler, or menu item Index
  // (ignored when out of range).
  void Clicked();
  void MenuChosen(std::size_t index);
  // The right button at the screen point: opens the popup menu there.
  void RightClicked(int x, int y);

  class Backend {
   public:
    virtual ~Backend() = default;
    virtual bool LoadIcon(const std::string& path, int& width, int& height) = 0;
    virtual void Update(const TrayIcon& icon) = 0;
    // Whether the desktop's notification area holds the icon.
    virtual bool Embedded() const = 0;
  };

 private:
  std::unique_ptr<Backend> backend_;
  bool hasIcon_ = false;
  int iconWidth_ = 0;
  int iconHeight_ = 0;
  bool visible_ = false;
  UnicodeString hint_;
  std::vector<TrayMenuItem> menu_;
  PopupMenu* popup_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a handler may free the icon
};

namespace headless {
// The tray icons that exist, in creation order.
const std::vector<TrayIcon*>& TrayIcons();
// A click on a shown icon; false when the icon does not show.
bool TrayClick(TrayIcon& icon);
// Chooses menu item index of a shown icon; false when it does not show or
// has no such item. With a popup menu: the index-th shown item of its first
// level, opened and chosen as a user would (its click comes from the loop).
bool TrayMenuChoose(TrayIcon& icon, std::size_t index);
// Whether the headless desktop has a notification area (it has by default).
void SetTrayArea(bool present);
// The right button on a shown icon, the pointer at (x, y): false when the
// icon does not show or has no popup menu.
bool TrayRightClick(TrayIcon& icon, int x, int y);
}  // namespace headless

}  // namespace plat

/*
 * Holds the state of a notification-area icon and passes it to a backend picked once, in the
 * constructor. SetHint, SetMenu and SetVisible store the new value first and then call the
 * backend's Update, which is handed the icon to read from. Input runs the other way: a backend or
 * an injected action calls Clicked, MenuChosen or RightClicked, and these run the program's
 * handlers or open its popup menu. The constructor and destructor keep a shared list of the icons
 * that exist.
 */
#include "trayicon.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "menus.h"
#include "window.h"
#include "window_impl.h"

namespace plat {

#ifdef DUNSO_HAVE_GTK
std::unique_ptr<TrayIcon::Backend> CreateGtkTrayBackend(TrayIcon& icon);
#endif

namespace {

// The list is built on first use, so an icon constructed during static initialisation still finds
// it ready.
std::vector<TrayIcon*>& Icons() {
  static std::vector<TrayIcon*> icons;
  return icons;
}

bool g_trayArea = true;

// Reads the directory of an .ico file: reserved 0, type 1, at least one
// entry whose image lies inside the file. The largest entry's size is the
// picture's (a size byte of 0 means 256).
class HeadlessTray : public TrayIcon::Backend {
 public:
  bool LoadIcon(const std::string& path, int& width, int& height) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    constexpr std::size_t kMaxIcoFile = 4u << 20;
    std::string data;
    // One byte more than the limit is asked for: a file of exactly 4 MiB passes, and a longer one
    // is recognised without being read whole.
    data.resize(kMaxIcoFile + 1);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > kMaxIcoFile || data.size() < 6) return false;
    auto u8 = [&](std::size_t o) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[o])); };
    auto u16 = [&](std::size_t o) { return u8(o) | u8(o + 1) << 8; };
    auto u32 = [&](std::size_t o) { return u16(o) | u16(o + 2) << 16; };
    if (u16(0) != 0 || u16(2) != 1) return false;
    const std::size_t count = u16(4);
    // Each entry takes 16 bytes after the 6-byte header, so a 38-byte file has room for (38 - 6) /
    // 16 = 2. This bound keeps the loop's reads inside data.
    if (count == 0 || count > (data.size() - 6) / 16) return false;
    int bestW = 0, bestH = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = 6 + i * 16;
      const std::uint32_t size = u32(e + 8), offset = u32(e + 12);
      // The offset is tested first, so the subtraction cannot wrap. One bad entry rejects the
      // whole file.
      if (offset >= data.size() || size == 0 || size > data.size() - offset) return false;
      const int w = u8(e) ? int(u8(e)) : 256, h = u8(e + 1) ? int(u8(e + 1)) : 256;
      if (w * h > bestW * bestH) bestW = w, bestH = h;
    }
    width = bestW;
    height = bestH;
    return true;
  }
  void Update(const TrayIcon&) override {}
  bool Embedded() const override { return g_trayArea; }
};

}  // namespace

TrayIcon::TrayIcon() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) backend_ = CreateGtkTrayBackend(*this);
#endif
  // Also reached in a GTK build when the active backend is another one; the methods below use
  // backend_ without a null check.
  if (!backend_) backend_ = std::make_unique<HeadlessTray>();
  Icons().push_back(this);
}

TrayIcon::~TrayIcon() {
  *alive_ = false;
  // A menu choice still queued in the GTK loop looks its icon up in this list, so leaving it
  // cancels the choice.
  auto& icons = Icons();
  icons.erase(std::remove(icons.begin(), icons.end(), this), icons.end());
}

bool TrayIcon::LoadIconFile(const std::string& path) {
  int w = 0, h = 0;
  if (!backend_->LoadIcon(path, w, h)) return false;
  hasIcon_ = true;
  iconWidth_ = w;
  iconHeight_ = h;
  backend_->Update(*this);
  return true;
}

void TrayIcon::SetHint(const UnicodeString& text) {
  hint_ = text;
  backend_->Update(*this);
}

void TrayIcon::SetMenu(std::vector<TrayMenuItem> items) {
  menu_ = std::move(items);
  backend_->Update(*this);
}

void TrayIcon::SetVisible(bool on) {
  visible_ = on;
  backend_->Update(*this);
}

void TrayIcon::Clicked() {
  if (OnClick) OnClick();
}

void TrayIcon::MenuChosen(std::size_t index) {
  if (index >= menu_.size()) return;
  // A copy: the handler may change the menu or free the icon.
  const auto fn = menu_[index].OnClick;
  if (fn) fn();
}

void TrayIcon::RightClicked(int x, int y) {
  if (popup_) popup_->Popup(x, y);
}

namespace headless {

const std::vector<TrayIcon*>& TrayIcons() { return Icons(); }

bool TrayClick(TrayIcon& icon) {
  if (!icon.Visible() || !icon.HasIcon()) return false;
  icon.Clicked();
  return true;
}

bool TrayMenuChoose(TrayIcon& icon, std::size_t index) {
  if (!icon.Visible() || !icon.HasIcon()) return false;
  // A popup menu takes precedence over the plain list. When the index is out of range or Choose
  // refuses the item, the menu opened here is closed again.
  if (PopupMenu* m = icon.GetPopupMenu()) {
    int x = 0, y = 0;
    PointerPos(x, y);
    m->Popup(x, y);
    const std::vector<MenuItem*> items = m->LevelItems(0);
    if (index < items.size() && m->Choose(items[index])) return true;
    m->Close();
    return false;
  }
  if (index >= icon.Menu().size()) return false;
  icon.MenuChosen(index);
  return true;
}

void SetTrayArea(bool present) { g_trayArea = present; }
bool TrayRightClick(TrayIcon& icon, int x, int y) {
  if (!icon.Visible() || !icon.HasIcon() || !icon.GetPopupMenu()) return false;
  icon.RightClicked(x, y);
  return true;
}

}  // namespace headless

}  // namespace plat

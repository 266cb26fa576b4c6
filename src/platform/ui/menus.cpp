#include "menus.h"

#include <algorithm>

#include "loop.h"
#include "window.h"

namespace plat {

namespace {
// The default look: the desktop's menu font, rows of 20 pixels (separators
// 9), text after a 20-pixel column for the check mark.
constexpr int kItemHeight = 20, kLineHeight = 9, kTextLeft = 20, kRightPad = 20;

Font32 DefaultMenuFont(std::uint32_t rgb) {
  Font32 f;
  f.Name = u"宋体";
  f.Size = 9;
  f.Color = rgb & 0xFFFFFFu;
  return f;
}
}  // namespace

#ifdef DUNSO_HAVE_GTK
namespace menugtk {
// Builds and shows the GtkMenu of the menu's items at a screen point.
void* Show(PopupMenu& menu, int x, int y);
void Destroy(void* widget);
}  // namespace menugtk
#endif

MenuItem* MenuItem::Add(std::unique_ptr<MenuItem> item) {
  if (!item) return nullptr;
  item->parent_ = this;
  items_.push_back(std::move(item));
  return items_.back().get();
}

MenuItem* MenuItem::Add(const UnicodeString& caption, std::function<void(MenuItem*)> onClick) {
  auto item = std::make_unique<MenuItem>();
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  return Add(std::move(item));
}

MenuItem* MenuItem::Find(const UnicodeString& name) {
  if (!name.empty() && Name == name) return this;
  for (auto& c : items_)
    if (MenuItem* hit = c->Find(name)) return hit;
  return nullptr;
}

void MenuItem::Measure(TBitmap32& canvas, int& width, int& height, bool ownerDraw) {
  height = IsLine() ? kLineHeight : kItemHeight;
  width = IsLine() ? kTextLeft : kTextLeft + MeasureText(DefaultMenuFont(0), Caption).Width + kRightPad;
  if (ownerDraw && OnMeasureItem) {
    const auto h = OnMeasureItem;
    h(this, canvas, width, height);
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
}

void MenuItem::Draw(TBitmap32& canvas, const Rect& r, bool selected, bool ownerDraw) {
  if (ownerDraw && OnAdvancedDrawItem) {
    const auto h = OnAdvancedDrawItem;
    h(this, canvas, r, selected);
    return;
  }
  const bool lit = selected && Enabled && !IsLine();
  canvas.FillRect(r, lit ? syscolor::Highlight : syscolor::Menu);
  if (IsLine()) {
    const int y = (r.Top + r.Bottom) / 2;
    canvas.FillRect({r.Left + 2, y, r.Right - 2, y + 1}, 0xFFA0A0A0u);
    return;
  }
  const std::uint32_t ink = !Enabled ? syscolor::GrayText : lit ? syscolor::HighlightText : syscolor::MenuText;
  canvas.Font() = DefaultMenuFont(ink);
  const int ty = r.Top + (r.Height() - canvas.TextExtent(Caption).Height) / 2;
  if (Checked) canvas.Textout(r.Left + 5, ty, RadioItem ? u"●" : u"√");
  canvas.Textout(r.Left + kTextLeft, ty, Caption);
  if (Count()) canvas.Textout(r.Right - 12, ty, u"›");
}

// ---- PopupMenu ------------------------------------------------------------------------------

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu() {
  *alive_ = false;
  DropNative();
}

void PopupMenu::DropNative() {
  if (!native_) return;
  void* w = native_;
  native_ = nullptr;
#ifdef DUNSO_HAVE_GTK
  menugtk::Destroy(w);
#else
  (void)w;
#endif
}

void PopupMenu::Popup(int x, int y) {
  popupX_ = x;
  popupY_ = y;
  open_.clear();
  DropNative();
  const std::weak_ptr<bool> alive = alive_;
  if (const auto h = OnPopup) h(this);
  if (alive.expired()) return;
  open_.push_back({&root_});
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) native_ = menugtk::Show(*this, x, y);
#endif
}

void PopupMenu::Close() {
  open_.clear();
  DropNative();
}

void PopupMenu::NativeClosed(BackendKey) {
  open_.clear();
  // the toolkit still delivers the chosen item after this; the widget goes
  // from the loop
  const std::weak_ptr<bool> alive = alive_;
  void* shown = native_;
  GuiLoop().Post([alive, this, shown] {
    if (!alive.expired() && native_ == shown) DropNative();
  });
}

void PopupMenu::NativeChosen(BackendKey, MenuItem* item) {
  if (item && item->Enabled && !item->IsLine() && !item->Count()) PostClick(item);
}

bool PopupMenu::IsOpen() const { return !open_.empty(); }

std::vector<MenuItem*> PopupMenu::LevelItems(int level) const {
  std::vector<MenuItem*> out;
  if (level < 0 || level >= OpenLevels()) return out;
  const MenuItem* p = open_[std::size_t(level)].parent;
  for (int i = 0; i < p->Count(); ++i)
    if (p->Items(i)->Visible) out.push_back(p->Items(i));
  return out;
}

void PopupMenu::Layout(int level, std::vector<Rect>& rects, int& width) {
  rects.clear();
  width = 0;
  TBitmap32 scratch;
  std::vector<int> heights;
  for (MenuItem* it : LevelItems(level)) {
    int w = 0, h = 0;
    it->Measure(scratch, w, h, OwnerDraw);
    width = std::max(width, w);
    heights.push_back(h);
  }
  int y = 0;
  for (int h : heights) {
    rects.push_back({0, y, width, y + h});
    y += h;
  }
}

std::vector<Rect> PopupMenu::LevelRects(int level) {
  std::vector<Rect> rects;
  int width = 0;
  Layout(level, rects, width);
  return rects;
}

void PopupMenu::Hover(int level, int index) {
  if (level < 0 || level >= OpenLevels()) return;
  open_.resize(std::size_t(level) + 1);
  const std::vector<MenuItem*> items = LevelItems(level);
  if (index < 0 || index >= int(items.size())) index = -1;
  open_.back().hot = index;
  if (index >= 0 && items[std::size_t(index)]->Count() && items[std::size_t(index)]->Enabled)
    open_.push_back({items[std::size_t(index)]});
}

bool PopupMenu::Choose(MenuItem* item) {
  if (!item || !IsOpen() || !item->Enabled || item->IsLine() || item->Count()) return false;
  Close();
  PostClick(item);
  return true;
}

void PopupMenu::PostClick(MenuItem* item) {
  // the click runs from the loop, as a menu's command message would
  const std::weak_ptr<bool> alive = alive_;
  GuiLoop().Post([alive, item] {
    if (alive.expired()) return;
    if (const auto h = item->OnClick) h(item);
  });
}

TBitmap32 PopupMenu::LevelPicture(int level) {
  TBitmap32 pic;
  std::vector<Rect> rects;
  int width = 0;
  Layout(level, rects, width);
  const int height = rects.empty() ? 0 : rects.back().Bottom;
  if (width <= 0 || height <= 0 || !pic.SetSize(width, height)) return pic;
  pic.Clear(syscolor::Menu);
  const std::vector<MenuItem*> items = LevelItems(level);
  const int hot = open_[std::size_t(level)].hot;
  for (std::size_t i = 0; i < items.size(); ++i) {
    pic.SetClipRect(rects[i]);  // an item draws inside its own rectangle
    items[i]->Draw(pic, rects[i], int(i) == hot, OwnerDraw);
  }
  pic.ResetClipRect();
  if (const auto h = OnDrawFrame) h(pic, pic.BoundsRect());
  return pic;
}

}  // namespace plat

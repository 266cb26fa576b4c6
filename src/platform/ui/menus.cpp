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

// ---- the menu's windows ----------------------------------------------------------------------

// One window per open level, kept (hidden) once made: a window is never
// destroyed from inside its own input handler. The first level's window
// holds the pointer while the menu is open, so a press anywhere reaches
// the menu; every pointer event is taken in screen coordinates and given
// to the level whose window lies under it.
class PopupMenu::View {
 public:
  explicit View(PopupMenu& menu) : menu_(menu) {}
  ~View() {
    if (retry_) GuiLoop().StopTimer(retry_);
    if (grabbed_ && !levels_.empty()) {
      grabbed_ = false;  // the lost grab is no reason to close any more
      levels_[0]->win->ReleaseCapture();
    }
  }

  Window* LevelWindow(int level) const {
    if (level < 0 || level >= int(levels_.size()) || level >= menu_.OpenLevels()) return nullptr;
    Window* w = levels_[std::size_t(level)]->win.get();
    return w->Visible() ? w : nullptr;
  }

  void Sync() {
    const int open = menu_.OpenLevels();
    if (open == 0) armed_ = false;
    for (int i = 0; i < open; ++i) ShowLevel(i);
    for (std::size_t i = std::size_t(open); i < levels_.size(); ++i)
      if (levels_[i]->win->Visible()) levels_[i]->win->Hide();
    if (open > 0 && !grabbed_) Grab();
    if (open == 0 && grabbed_) {
      grabbed_ = false;
      levels_[0]->win->ReleaseCapture();
    }
  }

 private:
  // How long the menu keeps asking for the pointer after it showed (a
  // window that has just been mapped may not take the grab yet).
  static constexpr std::uint32_t kGrabRetryMs = 50;
  static constexpr int kGrabTries = 20;

  struct Level final : WindowEvents {
    View* view = nullptr;
    std::unique_ptr<Window> win;
    TBitmap32 picture;
    std::vector<Rect> rects;

    void OnPaint(Bitmap32& surface, const Rect& dirty) override {
      const Rect all{0, 0, std::min(surface.Width, picture.Width), std::min(surface.Height, picture.Height)};
      const Rect r = IntersectRect(dirty, all);
      for (int y = r.Top; y < r.Bottom; ++y)
        std::copy(picture.Row(y) + r.Left, picture.Row(y) + r.Right, surface.Row(y) + r.Left);
    }
    void ToScreen(int& x, int& y) const {
      const Rect b = win->Bounds();
      x += b.Left;
      y += b.Top;
    }
    void OnMouseMove(int x, int y, unsigned) override {
      ToScreen(x, y);
      view->Move(x, y);
    }
    void OnMouseDown(MouseButton, int x, int y, unsigned, ClickKind) override {
      ToScreen(x, y);
      view->Press(x, y);
    }
    void OnMouseUp(MouseButton, int x, int y, unsigned) override {
      ToScreen(x, y);
      view->Release(x, y);
    }
    void OnKeyDown(int vk, unsigned) override { view->Key(vk); }
    void OnCaptureLost() override { view->Lost(); }
  };

  void ShowLevel(int i) {
    while (int(levels_.size()) <= i) {
      auto l = std::make_unique<Level>();
      l->view = this;
      l->win = CreateWindow(*l);
      l->win->SetTopMost(true);
      l->win->SetTaskbarEntry(false);
      levels_.push_back(std::move(l));
    }
    Level& l = *levels_[std::size_t(i)];
    l.picture = menu_.LevelPicture(i);
    l.rects = menu_.LevelRects(i);
    l.win->SetBounds(Place(i, l.picture.Width, l.picture.Height));
    l.win->InvalidateAll();
    if (!l.win->Visible()) l.win->Show(i == 0 ? Activation::Activate : Activation::NoActivate);
  }

  // The first level opens at the menu's point, the others beside their
  // parent's highlighted item; each stays on the work area, opening
  // upwards (or to the left) where it would run off it.
  Rect Place(int i, int w, int h) const {
    int x = menu_.PopupX(), y = menu_.PopupY(), flipX = x, flipY = y - h;
    if (i > 0) {
      const Level& parent = *levels_[std::size_t(i - 1)];
      const Rect pb = parent.win->Bounds();
      const int hot = menu_.open_[std::size_t(i - 1)].hot;
      const int top = hot >= 0 && hot < int(parent.rects.size()) ? parent.rects[std::size_t(hot)].Top : 0;
      x = pb.Right;
      y = pb.Top + top;
      flipX = pb.Left - w;
      flipY = pb.Top + top - h;
    }
    const Rect work = WorkAreaAt(menu_.PopupX(), menu_.PopupY());
    if (x + w > work.Right) x = i > 0 ? flipX : work.Right - w;
    if (y + h > work.Bottom) y = flipY;
    x = std::max(x, work.Left);
    y = std::max(y, work.Top);
    return {x, y, x + w, y + h};
  }

  void Grab() {
    Window& w = *levels_[0]->win;
    w.SetCapture();
    if (w.HasCapture()) {
      grabbed_ = true;
      return;
    }
    if (retry_ || ActiveUiBackend() != UiBackend::Gtk) return;
    tries_ = 0;
    retry_ = GuiLoop().StartTimer(kGrabRetryMs, [this] {
      const bool done = grabbed_ || !menu_.IsOpen() || ++tries_ >= kGrabTries;
      if (!done) {
        levels_[0]->win->SetCapture();
        grabbed_ = levels_[0]->win->HasCapture();
      }
      if (done || grabbed_) {
        GuiLoop().StopTimer(retry_);
        retry_ = 0;
      }
    });
  }

  // The open level and its shown item under a screen point; level -1 when
  // the point is on none of the menu's windows.
  void Hit(int x, int y, int& level, int& index) const {
    level = index = -1;
    for (int i = menu_.OpenLevels() - 1; i >= 0 && i < int(levels_.size()); --i) {
      const Rect b = levels_[std::size_t(i)]->win->Bounds();
      if (x < b.Left || x >= b.Right || y < b.Top || y >= b.Bottom) continue;
      level = i;
      const auto& rects = levels_[std::size_t(i)]->rects;
      for (std::size_t k = 0; k < rects.size(); ++k)
        if (y - b.Top >= rects[k].Top && y - b.Top < rects[k].Bottom) index = int(k);
      return;
    }
  }
  MenuItem* ItemAt(int level, int index) const {
    const std::vector<MenuItem*> items = menu_.LevelItems(level);
    return index >= 0 && index < int(items.size()) ? items[std::size_t(index)] : nullptr;
  }

  void Move(int x, int y) {
    int level, index;
    Hit(x, y, level, index);
    if (level < 0) return;
    MenuItem* it = ItemAt(level, index);
    if (it && !it->IsLine()) armed_ = true;
    // Already lit, with its sub-menu (if any) open: nothing to do.
    const bool lit = menu_.open_[std::size_t(level)].hot == index;
    if (lit && (level == menu_.OpenLevels() - 1 || (it && it->Count()))) return;
    menu_.Hover(level, index);
  }
  void Press(int x, int y) {
    int level, index;
    Hit(x, y, level, index);
    if (level < 0) {
      menu_.Close();
      return;
    }
    armed_ = true;
    Move(x, y);
  }
  // The release of the press that opened the menu chooses nothing: only
  // one after the pointer went over an item (or pressed on the menu).
  void Release(int x, int y) {
    if (!armed_) return;
    int level, index;
    Hit(x, y, level, index);
    if (MenuItem* it = level >= 0 ? ItemAt(level, index) : nullptr) menu_.Choose(it);
  }
  void Key(int vk) {
    const int deepest = menu_.OpenLevels() - 1;
    if (deepest < 0) return;
    const int hot = menu_.open_[std::size_t(deepest)].hot;
    const std::vector<MenuItem*> items = menu_.LevelItems(deepest);
    auto step = [&](int dir) {
      const int n = int(items.size());
      for (int k = 1, i = hot; k <= n; ++k) {
        i = ((hot < 0 && dir < 0 ? n : i) + dir + n) % n;
        if (!items[std::size_t(i)]->IsLine()) {
          menu_.Hover(deepest, i);
          if (menu_.OpenLevels() > deepest + 1) menu_.Hover(deepest + 1, -1);
          return;
        }
      }
    };
    switch (vk) {
      case kVkEscape: menu_.Close(); break;
      case kVkDown: step(1); break;
      case kVkUp: step(-1); break;
      case kVkLeft:  // closes the deepest sub-menu, its parent item stays lit
        if (deepest > 0) {
          menu_.open_.resize(std::size_t(deepest));
          menu_.SyncView();
        }
        break;
      case kVkRight:  // into the sub-menu, on its first item
      case kVkReturn:
        if (hot < 0 && deepest > 0) {
          step(1);
        } else if (hot >= 0 && items[std::size_t(hot)]->Count()) {
          menu_.Hover(deepest, hot);  // opens it again after a Left
          if (menu_.OpenLevels() > deepest + 1) Key(vk);
        } else if (hot >= 0 && vk == kVkReturn) {
          menu_.Choose(items[std::size_t(hot)]);
        }
        break;
      default: break;
    }
  }
  void Lost() {
    if (!grabbed_) return;
    grabbed_ = false;
    menu_.Close();
  }

  PopupMenu& menu_;
  std::vector<std::unique_ptr<Level>> levels_;
  bool armed_ = false;
  bool grabbed_ = false;
  TimerId retry_ = 0;
  int tries_ = 0;
};

// ---- PopupMenu ------------------------------------------------------------------------------

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu() { *alive_ = false; }

bool PopupMenu::ShowsWindows() const {
  return showWindows_ < 0 ? ActiveUiBackend() == UiBackend::Gtk : showWindows_ == 1;
}

void PopupMenu::SetShowsWindows(bool on) {
  showWindows_ = on ? 1 : 0;
  if (!on) view_.reset();
  else SyncView();
}

Window* PopupMenu::LevelWindow(int level) const { return view_ ? view_->LevelWindow(level) : nullptr; }

void PopupMenu::SyncView() {
  if (!view_ && !ShowsWindows()) return;
  if (!view_) {
    if (open_.empty()) return;
    view_ = std::make_unique<View>(*this);
  }
  view_->Sync();
}

void PopupMenu::Popup(int x, int y) {
  popupX_ = x;
  popupY_ = y;
  open_.clear();
  if (const auto h = OnPopup) h(this);
  open_.push_back({&root_});
  SyncView();
}

void PopupMenu::Close() {
  open_.clear();
  SyncView();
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
  SyncView();
}

bool PopupMenu::Choose(MenuItem* item) {
  if (!item || !IsOpen() || !item->Enabled || item->IsLine() || item->Count()) return false;
  Close();
  // the click runs from the loop, as a menu's command message would
  const std::weak_ptr<bool> alive = alive_;
  GuiLoop().Post([alive, item] {
    if (alive.expired()) return;
    if (const auto h = item->OnClick) h(item);
  });
  return true;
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

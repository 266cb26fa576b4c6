#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <malloc.h>
#include <sys/mman.h>

#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "log.h"
#include "loop.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

Rect UnionRect(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

Rect IntersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? Rect{} : r;
}

void WindowEvents::OnImeResult(const UnicodeString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // half a pair
    }
    OnChar(c);
  }
}

namespace {

// More separate parts than this: they are painted as their bounds.
constexpr std::size_t kMaxDirtyParts = 8;

// Adds r to the parts waiting for the paint; parts that meet are joined.
void AddDirtyPart(std::vector<Rect>& parts, Rect r) {
  for (bool joined = true; joined;) {
    joined = false;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
      const Rect& p = *it;
      if (p.Left <= r.Right && r.Left <= p.Right && p.Top <= r.Bottom && r.Top <= p.Bottom) {
        r = UnionRect(r, p);
        parts.erase(it);
        joined = true;
        break;
      }
    }
  }
  parts.push_back(r);
}

}  // namespace

void WindowBase::Invalidate(const Rect& r) {
  Rect c = IntersectRect(r, {0, 0, bounds_.Width(), bounds_.Height()});
  if (c.IsEmpty()) return;
  dirty_ = UnionRect(dirty_, c);
  AddDirtyPart(dirtyParts_, c);
  if (dirtyParts_.size() > kMaxDirtyParts) dirtyParts_.assign(1, dirty_);
  if (!paintPending_) {
    paintPending_ = true;
    SchedulePaint();
  }
}

void WindowBase::Update() {
  paintPending_ = false;
  if (dirty_.IsEmpty()) return;
  if (surface_.Width != bounds_.Width() || surface_.Height != bounds_.Height()) {
    if (!surface_.Resize(std::max(bounds_.Width(), 0), std::max(bounds_.Height(), 0))) return;
  }
  std::vector<Rect> parts;
  parts.swap(dirtyParts_);
  if (parts.empty()) parts.push_back(dirty_);
  dirty_ = {};
  ++paints_;
  for (const Rect& r : parts) {
    ev_.OnPaint(surface_, r);
    Present(r);
  }
}

namespace {
// The top-left part two pictures have in common, from one into the other.
void CopyOverlap(const Bitmap32& from, Bitmap32& to) {
  const int w = std::min(from.Width, to.Width), h = std::min(from.Height, to.Height);
  for (int y = 0; y < h && w > 0; ++y) std::memcpy(to.Row(y), from.Row(y), std::size_t(w) * 4);
}
}  // namespace

void WindowBase::ShowPicture(Bitmap32&& picture) {
  const int w = std::max(bounds_.Width(), 0), h = std::max(bounds_.Height(), 0);
  if (picture.Width == w && picture.Height == h) {
    surface_ = std::move(picture);  // taken over: the pixels are held once
  } else {
    if ((surface_.Width != w || surface_.Height != h) && !surface_.Resize(w, h)) return;
    CopyOverlap(picture, surface_);
  }
  dirty_ = {};
  dirtyParts_.clear();
  Invalidate({0, 0, w, h});
  Update();
}

void WindowBase::BoundsChanged(const Rect& b) {
  Rect old = bounds_;
  bounds_ = b;
  if (b.Left != old.Left || b.Top != old.Top) ev_.OnMoved(b.Left, b.Top);
  if (b.Width() != old.Width() || b.Height() != old.Height()) {
    Bitmap32 keep = std::move(surface_);
    surface_ = {};
    // keep what was painted where it still fits, until the repaint; with
    // nothing painted yet the surface is made by the first paint or picture
    if (!keep.Empty() && surface_.Resize(std::max(b.Width(), 0), std::max(b.Height(), 0)))
      CopyOverlap(keep, surface_);
    ev_.OnResized(b.Width(), b.Height());
    dirty_ = {};
    dirtyParts_.clear();
    Invalidate({0, 0, b.Width(), b.Height()});
  }
}

void WindowBase::BeginSystemMove(int sx, int sy) {
  drag_ = Drag::Move;
  dragX_ = sx;
  dragY_ = sy;
  dragStart_ = bounds_;
}

void WindowBase::BeginSystemResize(ResizeEdge e, int sx, int sy) {
  BeginSystemMove(sx, sy);
  drag_ = Drag::Resize;
  edge_ = e;
}

void WindowBase::InMouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k) {
  ev_.OnMouseDown(b, x, y, mods, k);
}

void WindowBase::InMouseUp(MouseButton b, int x, int y, unsigned mods) {
  if (drag_ != Drag::None) {
    drag_ = Drag::None;
    return;
  }
  ev_.OnMouseUp(b, x, y, mods);
}

void WindowBase::InMouseMove(int x, int y, unsigned mods) {
  if (drag_ == Drag::None) {
    ev_.OnMouseMove(x, y, mods);
    return;
  }
  // A drag the window system would do: follow the pointer on the screen.
  int dx = bounds_.Left + x - dragX_, dy = bounds_.Top + y - dragY_;
  Rect r = dragStart_;
  if (drag_ == Drag::Move) {
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  } else {
    bool left = edge_ == ResizeEdge::Left || edge_ == ResizeEdge::TopLeft || edge_ == ResizeEdge::BottomLeft;
    bool right = edge_ == ResizeEdge::Right || edge_ == ResizeEdge::TopRight || edge_ == ResizeEdge::BottomRight;
    bool top = edge_ == ResizeEdge::Top || edge_ == ResizeEdge::TopLeft || edge_ == ResizeEdge::TopRight;
    bool bottom = edge_ == ResizeEdge::Bottom || edge_ == ResizeEdge::BottomLeft || edge_ == ResizeEdge::BottomRight;
    if (left) r.Left = std::min(r.Left + dx, r.Right - 1);
    if (right) r.Right = std::max(r.Right + dx, r.Left + 1);
    if (top) r.Top = std::min(r.Top + dy, r.Bottom - 1);
    if (bottom) r.Bottom = std::max(r.Bottom + dy, r.Top + 1);
  }
  SetBounds(r);
}

void WindowBase::SetHintText(const UnicodeString& text) {
  if (text == hint_) return;
  hint_ = text;
  ApplyHint();
}

void WindowBase::SetImeCursor(const Rect& caret) {
  if (caret == imeCursor_) return;
  imeCursor_ = caret;
  ApplyImeCursor();
}

void WindowBase::SetClickThrough(bool on) {
  if (on == clickThrough_) return;
  clickThrough_ = on;
  ApplyClickThrough();
}

namespace {

// One bit a pixel of a row, set where the pixel shows (its alpha is not 0),
// 64 pixels a word; the bits past the row's end are clear.
void ShownBits(const std::uint32_t* row, int width, std::uint64_t* bits) {
  for (int x0 = 0, w = 0; x0 < width; x0 += 64, ++w) {
    const int n = std::min(64, width - x0);
    const std::uint32_t* p = row + x0;
    std::uint64_t m = 0;
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i alpha = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), 24);
      const unsigned clear = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, zero))));
      m |= std::uint64_t(~clear & 0xFu) << i;
    }
#endif
    for (; i < n; ++i) m |= std::uint64_t((p[i] >> 24) != 0) << i;
    bits[w] = m;
  }
}

// The first x at or after `from` whose bit is `set`, or `width`.
int NextBit(const std::uint64_t* bits, int width, int from, bool set) {
  if (from >= width) return width;
  const int words = (width + 63) / 64;
  int w = from >> 6;
  std::uint64_t m = (set ? bits[w] : ~bits[w]) & (~std::uint64_t{0} << (from & 63));
  while (m == 0) {
    if (++w == words) return width;
    m = set ? bits[w] : ~bits[w];
  }
  return std::min(width, (w << 6) + std::countr_zero(m));
}

}  // namespace

std::vector<Rect> AlphaShape(const Bitmap32& picture) {
  std::vector<Rect> out;
  const int width = std::max(picture.Width, 0);
  const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
  // Which pixels show, for this row and the row above, a bit each.
  std::vector<std::uint64_t> bits(words), above(words);
  // Rectangles still open at the row above, in x order; a run of the next
  // row that spans exactly the same columns makes one of them taller.
  std::vector<std::size_t> open, next;
  for (int y = 0; y < picture.Height; ++y) {
    ShownBits(picture.Row(y), width, bits.data());
    // Most rows of a window show the same columns as the row above: then
    // each open rectangle grows by this row.
    if (y > 0 && bits == above) {
      for (std::size_t i : open) out[i].Bottom = y + 1;
      continue;
    }
    next.clear();
    std::size_t o = 0;
    for (int x = NextBit(bits.data(), width, 0, true); x < width; x = NextBit(bits.data(), width, x, true)) {
      const int x0 = x;
      x = NextBit(bits.data(), width, x, false);
      while (o < open.size() && out[open[o]].Left < x0) ++o;
      if (o < open.size() && out[open[o]].Left == x0 && out[open[o]].Right == x && out[open[o]].Bottom == y) {
        out[open[o]].Bottom = y + 1;
        next.push_back(open[o++]);
      } else {
        out.push_back({x0, y, x, y + 1});
        next.push_back(out.size() - 1);
      }
    }
    open.swap(next);
    bits.swap(above);
  }
  if (out.empty()) out.push_back({});
  return out;
}

// ---- drags from other programs ---------------------------------------------

bool WindowBase::InDragEnter(const DropData& data, int x, int y) {
  // a new drag ends whatever the window system left open
  if (dropTaken_) InDragLeave();
  drop_.Files.clear();
  for (const UnicodeString& f : data.Files)
    if (!f.empty() && f.size() <= kMaxDropFileName) drop_.Files.push_back(f);
  drop_.Text = data.Text;
  dropTaken_ = ev_.OnDropEnter(drop_, x, y);
  if (!dropTaken_) drop_ = {};
  return dropTaken_;
}

DropEffect WindowBase::InDragMove(int x, int y) {
  return dropTaken_ ? ev_.OnDropMove(drop_, x, y) : DropEffect::None;
}

void WindowBase::InDragLeave() {
  if (!dropTaken_) return;
  dropTaken_ = false;
  drop_ = {};
  ev_.OnDropLeave();
}

bool WindowBase::InDrop(int x, int y) {
  if (!dropTaken_) return false;
  dropTaken_ = false;
  DropData d = std::move(drop_);
  drop_ = {};
  ev_.OnDrop(d, x, y);
  return true;
}

std::vector<UnicodeString> FilesFromUriList(std::string_view uriList) {
  std::vector<UnicodeString> out;
  std::string text(uriList.substr(0, uriList.find('\0')));
  gchar** uris = g_uri_list_extract_uris(text.c_str());
  if (!uris) return out;
  const char* self = g_get_host_name();
  for (gchar** u = uris; *u; ++u) {
    gchar* host = nullptr;
    gchar* name = g_filename_from_uri(*u, &host, nullptr);
    bool local = name && (!host || g_ascii_strcasecmp(host, "localhost") == 0 || g_strcmp0(host, self) == 0);
    if (local && g_utf8_validate(name, -1, nullptr)) out.push_back(FromUtf8(name));
    g_free(name);
    g_free(host);
  }
  g_strfreev(uris);
  return out;
}

// ---- backend choice --------------------------------------------------------

namespace {
std::mutex g_backendLock;
bool g_chosen = false;
UiBackend g_backend = UiBackend::Headless;
bool g_displayUnavailable = false;

// A whole-window picture is a few megabytes. The C library serves blocks
// that big as fresh mappings and hands them back when they are freed, and
// trims its heap once a few megabytes at its top are free, so every window
// opened again paid the page faults of all its pictures anew (most of the
// time a window takes to open). Blocks up to 32 MB now come from the heap,
// and up to 32 MB free at its top stay for the next window. What the process
// holds at its busiest is unchanged.
void KeepPictureMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kKept = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kKept);
    ::mallopt(M_TRIM_THRESHOLD, kKept);
  });
}

}  // namespace

void ReserveHeapInLargePages(std::size_t bytes) {
  constexpr std::uintptr_t kLarge = 2u << 20;
  // A block this size must come from the heap and stay there once freed.
  KeepPictureMemory();
  bytes = std::min<std::size_t>(bytes, 30u << 20);
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (at + kLarge - 1) & ~(kLarge - 1), end = (at + bytes) & ~(kLarge - 1);
  // Refused where the system has no such pages: then nothing changes.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  std::free(block);
}

namespace {

UiBackend Choose(UiBackend want) {
  KeepPictureMemory();
  g_displayUnavailable = false;
#ifdef DUNSO_HAVE_GTK
  if (want == UiBackend::Gtk) {
    if (GtkAvailable()) return UiBackend::Gtk;
    g_displayUnavailable = true;
    LogLine("ui: no display can be opened; windows are headless");
  }
#else
  if (want == UiBackend::Gtk) LogLine("ui: built without GTK; windows are headless");
#endif
  return UiBackend::Headless;
}
}  // namespace

UiBackend ActiveUiBackend() {
  std::lock_guard<std::mutex> g(g_backendLock);
  if (!g_chosen) {
    const char* hl = std::getenv("DUNSO_HEADLESS");
    const char* disp = std::getenv("DISPLAY");
    bool headless = (hl && std::strcmp(hl, "1") == 0) || !disp || !*disp;
    g_backend = Choose(headless ? UiBackend::Headless : UiBackend::Gtk);
    g_chosen = true;
  }
  return g_backend;
}

bool DisplayUnavailable() {
  std::lock_guard<std::mutex> g(g_backendLock);
  return g_displayUnavailable;
}

bool ReportDisplayUnavailable(const char* program) {
  ActiveUiBackend();
  if (!DisplayUnavailable()) return false;
  // Nobody would see the windows (the log line says so too).
  const char* display = std::getenv("DISPLAY");
  std::string why;
#ifdef DUNSO_HAVE_GTK
  if (const int error = GtkOpenError()) why = std::string(" (") + std::strerror(error) + ")";
#endif
  std::fprintf(stderr, "%s: cannot open display %s%s\n", program, display ? display : "", why.c_str());
  return true;
}

void UseUiBackend(UiBackend b) {
  std::lock_guard<std::mutex> g(g_backendLock);
  g_backend = Choose(b);
  g_chosen = true;
}

std::unique_ptr<Window> CreateWindow(WindowEvents& events) {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return CreateGtkWindow(events);
#endif
  return CreateHeadlessWindow(events);
}

namespace {
Rect g_screen{0, 0, 1024, 768};
Rect g_work{0, 0, 1024, 728};
int g_pointerX = 0, g_pointerY = 0;  // the headless pointer
}  // namespace

Rect ScreenRect() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return GtkScreenRect(false);
#endif
  return g_screen;
}

Rect WorkArea() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return GtkScreenRect(true);
#endif
  return g_work;
}

void PrepareWindowLook() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) GtkPrepareLook();
#endif
}

int ScreenDpi() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return GtkScreenDpi();
#endif
  return 96;
}

void PointerPos(int& x, int& y) {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk && GtkPointerPos(x, y)) return;
#endif
  x = g_pointerX;
  y = g_pointerY;
}

// ---- registry, stacking and activation -------------------------------------

namespace {
std::vector<WindowBase*>& Registry() {
  static std::vector<WindowBase*> r;
  return r;
}
std::uint64_t g_showCounter = 0;
WindowBase* g_active = nullptr;
// A window that lost activation while nobody of ours has gained it yet.
WindowBase* g_lost = nullptr;
}  // namespace

WindowBase::WindowBase(WindowEvents& ev) : ev_(ev) { Registry().push_back(this); }

WindowBase::~WindowBase() {
  *alive_ = false;
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  if (g_active == this) g_active = nullptr;
  if (g_lost == this) g_lost = nullptr;
}

const std::vector<WindowBase*>& AllWindows() { return Registry(); }

void WindowBase::NoteShown() { showOrder_ = ++g_showCounter; }

void WindowBase::Activated() {
  WindowBase* old = g_lost ? g_lost : g_active;
  g_lost = nullptr;
  if (old == this) {
    g_active = this;
    return;
  }
  g_active = this;
  std::weak_ptr<bool> self = alive_;
  if (old) old->ev_.OnActivate(false, this);
  // The handler may have freed this window.
  if (auto a = self.lock(); a && *a && g_active == this) ev_.OnActivate(true, old);
}

void WindowBase::Deactivated() {
  if (g_active != this) return;
  g_active = nullptr;
  g_lost = this;
  // When none of ours gains activation, the loss is told from the loop.
  std::weak_ptr<bool> self = alive_;
  GuiLoop().Post([this, self] {
    auto a = self.lock();
    if (!a || !*a || g_lost != this) return;
    g_lost = nullptr;
    ev_.OnActivate(false, nullptr);
  });
}

Window* ActiveWindow() { return g_active; }

Rect WorkAreaAt(int x, int y) {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return GtkWorkAreaAt(x, y);
#endif
  (void)x;
  (void)y;
  return g_work;
}

namespace headless {

void SetScreen(const Rect& screen, const Rect& work) {
  g_screen = screen;
  g_work = work;
}

void SetPointerPos(int x, int y) {
  g_pointerX = x;
  g_pointerY = y;
}

static WindowBase& B(Window& w) { return static_cast<WindowBase&>(w); }

// The pointer is where an injected event says, before the window hears it.
static void PointerAt(const Window& w, int x, int y) { SetPointerPos(w.Bounds().Left + x, w.Bounds().Top + y); }

void MouseDown(Window& w, MouseButton b, int x, int y, unsigned mods, ClickKind k) {
  PointerAt(w, x, y);
  if (w.ClickThrough()) return;
  // A press activates the window, as the window system would, unless it is
  // a popup that leaves activation where it is.
  if (!w.NoActivate() && w.Visible() && ActiveWindow() != &w) B(w).Activated();
  B(w).InMouseDown(b, x, y, mods, k);
}
void MouseUp(Window& w, MouseButton b, int x, int y, unsigned mods) {
  PointerAt(w, x, y);
  if (!w.ClickThrough()) B(w).InMouseUp(b, x, y, mods);
}
void MouseMove(Window& w, int x, int y, unsigned mods) {
  PointerAt(w, x, y);
  if (!w.ClickThrough()) B(w).InMouseMove(x, y, mods);
}
void Click(Window& w, int x, int y) {
  MouseMove(w, x, y);
  MouseDown(w, MouseButton::Left, x, y);
  MouseUp(w, MouseButton::Left, x, y);
}
// As the window system reports one: down, up, double-click, up.
void DoubleClick(Window& w, int x, int y) {
  Click(w, x, y);
  MouseDown(w, MouseButton::Left, x, y, 0, ClickKind::Double);
  MouseUp(w, MouseButton::Left, x, y);
}
void Wheel(Window& w, int delta, int x, int y) {
  if (!w.ClickThrough()) B(w).InWheel(delta, x, y, 0);
}
void Key(Window& w, int vk, unsigned mods) {
  B(w).InKeyDown(vk, mods);
  B(w).InKeyUp(vk, mods);
}
void Char(Window& w, char32_t c) { B(w).InChar(c); }
void Leave(Window& w) {
  if (!w.ClickThrough()) B(w).InLeave();
}
Cursor CurrentCursor(const Window& w) { return static_cast<const WindowBase&>(w).CurrentCursor(); }
bool DragEnter(Window& w, const DropData& data, int x, int y) { return B(w).InDragEnter(data, x, y); }
DropEffect DragMove(Window& w, int x, int y) { return B(w).InDragMove(x, y); }
void DragLeave(Window& w) { B(w).InDragLeave(); }
void Drop(Window& w, int x, int y) { B(w).InDrop(x, y); }
const UnicodeString& HintText(const Window& w) { return static_cast<const WindowBase&>(w).HintText(); }
Rect ImeCursor(const Window& w) { return static_cast<const WindowBase&>(w).ImeCursor(); }
void ImeResult(Window& w, const UnicodeString& text) { B(w).InImeResult(text); }

bool DumpPng(const Window& w, const std::string& path) {
  const auto& b = static_cast<const WindowBase&>(w);
  Bitmap32 pic = b.Surface();
  if (pic.Empty()) return false;
  // an opaque window shows no alpha; outside its shape nothing shows
  if (!b.PerPixelAlpha())
    for (auto& p : pic.Pixels) p |= 0xff000000u;
  const auto& shape = b.Shape();
  if (!shape.empty())
    for (int y = 0; y < pic.Height; ++y)
      for (int x = 0; x < pic.Width; ++x) {
        bool in = false;
        for (const Rect& r : shape) in = in || r.Contains(x, y);
        if (!in) pic.Row(y)[x] = 0;
      }
  std::vector<Byte> png = EncodePng(pic);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

void Activate(Window& w) { B(w).Activated(); }

bool DumpScreenPng(const std::string& path) {
  Bitmap32 screen;
  if (!screen.Resize(g_screen.Width(), g_screen.Height())) return false;
  std::fill(screen.Pixels.begin(), screen.Pixels.end(), 0xFF000000u);
  std::vector<WindowBase*> shown;
  for (WindowBase* w : Registry())
    if (w->Visible()) shown.push_back(w);
  std::stable_sort(shown.begin(), shown.end(), [](WindowBase* a, WindowBase* b) {
    if (a->TopMost() != b->TopMost()) return !a->TopMost();
    return a->ShowOrder() < b->ShowOrder();
  });
  for (WindowBase* w : shown) {
    const Bitmap32& pic = w->Surface();
    const Rect b = w->Bounds();
    const auto& shape = w->Shape();
    for (int y = 0; y < pic.Height; ++y) {
      const int sy = b.Top + y - g_screen.Top;
      if (sy < 0 || sy >= screen.Height) continue;
      for (int x = 0; x < pic.Width; ++x) {
        const int sx = b.Left + x - g_screen.Left;
        if (sx < 0 || sx >= screen.Width) continue;
        if (!shape.empty() && std::none_of(shape.begin(), shape.end(), [&](const Rect& r) { return r.Contains(x, y); }))
          continue;
        std::uint32_t p = pic.Row(y)[x];
        if (!w->PerPixelAlpha()) p |= 0xFF000000u;
        std::uint32_t& d = screen.Row(sy)[sx];
        const std::uint32_t a = p >> 24;
        if (a == 255) {
          d = p;
        } else if (a != 0) {
          // Straight alpha over the opaque screen.
          auto mix = [&](int shift) {
            const std::uint32_t s = (p >> shift) & 0xFF, t = (d >> shift) & 0xFF;
            return ((s * a + t * (255 - a) + 127) / 255) << shift;
          };
          d = 0xFF000000u | mix(16) | mix(8) | mix(0);
        }
      }
    }
  }
  std::vector<Byte> png = EncodePng(screen);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace headless

// ---- Work after the next frame -------------------------------------------------------------

namespace {

struct FrameWaiter {
  std::function<void()> fn;
  TimerId fallback = 0;
  bool done = false;
};

std::vector<std::shared_ptr<FrameWaiter>>& FrameWaiters() {
  static auto* waiters = new std::vector<std::shared_ptr<FrameWaiter>>;
  return *waiters;
}

void RunFrameWaiter(const std::shared_ptr<FrameWaiter>& w) {
  if (w->done) return;
  w->done = true;
  if (w->fallback) GuiLoop().StopTimer(w->fallback);
  w->fallback = 0;
  auto& all = FrameWaiters();
  all.erase(std::remove(all.begin(), all.end(), w), all.end());
  const auto fn = std::move(w->fn);
  if (fn) fn();
}

}  // namespace

void AfterNextFrame(std::function<void()> fn, std::uint32_t fallback_ms) {
  auto w = std::make_shared<FrameWaiter>();
  w->fn = std::move(fn);
  const std::weak_ptr<FrameWaiter> weak = w;
  w->fallback = GuiLoop().StartTimer(fallback_ms, [weak] {
    if (const auto w = weak.lock()) RunFrameWaiter(w);
  });
  if (!w->fallback) GuiLoop().Post([weak] {  // no timer to be had: soon, then
      if (const auto w = weak.lock()) RunFrameWaiter(w);
    });
  FrameWaiters().push_back(std::move(w));
}

bool FrameWaitersPending() { return !FrameWaiters().empty(); }

void RunFrameWaiters() {
  // work that a waiter adds waits for the frame after this one
  const auto waiting = FrameWaiters();
  for (const auto& w : waiting) RunFrameWaiter(w);
}

}  // namespace plat

// Top-level windows that show a picture the owner paints: borderless,
// optionally shaped or with per-pixel alpha, kept above others, shown
// without taking the focus. The owner receives paint requests and input
// through WindowEvents.
//
// Two backends, chosen once per process by UseUiBackend (or automatically:
// GTK when a display is present, headless when DISPLAY is unset or
// DUNSO_HEADLESS=1). The headless backend keeps each window as a surface;
// tests inject input and dump the surface as a PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx.h"
#include "types.h"

namespace plat {

Rect UnionRect(const Rect& a, const Rect& b);      // an empty side is ignored
Rect IntersectRect(const Rect& a, const Rect& b);  // empty when apart

enum class MouseButton { Left, Right, Middle };
enum KeyMod : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };
enum class Cursor { Arrow, Hand, IBeam, Wait, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW };

// Numbered cursors: pictures with a hot spot that the program loads from
// .cur files under numbers of its own (1 to kMaxCursorNumber) and shows as
// NumberedCursor(n); a number without a picture shows the arrow. The
// headless backend records the number a window shows (CurrentCursor).
constexpr int kMaxCursorNumber = 0x7FFF;
constexpr int kNumberedCursorBase = 0x10000;
inline Cursor NumberedCursor(int n) { return static_cast<Cursor>(kNumberedCursorBase + n); }
// The number of a numbered cursor; 0 for the built-in shapes.
int CursorNumber(Cursor c);
struct CursorPicture {
  Bitmap32 Picture;
  int HotX = 0, HotY = 0;
};
// Reads a .cur file as cursor n. A file that cannot be used (missing,
// broken, its hot spot outside its picture) or a number out of range is
// refused: false, the reason in *error and in the log; the number keeps
// what it had.
bool LoadCursorFile(int n, const std::string& path, std::string* error = nullptr);
// Cursor n's picture; nullptr when none was loaded.
const CursorPicture* FindCursorPicture(int n);
enum class ResizeEdge { Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
enum class Activation { Activate, NoActivate };
enum class ClickKind { Single, Double };

// Virtual key codes as the programs use them.
enum VirtualKey : int {
  kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkSpace = 32,
  kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36,
  kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkDelete = 46,
};

// What another program drags over a window: local file names when it offers
// a file list, else its text.
constexpr std::size_t kMaxDropFileName = 260;  // longer names are left out
struct DropData {
  std::vector<UnicodeString> Files;
  UnicodeString Text;
  bool HasFiles() const { return !Files.empty(); }
  bool HasText() const { return !Text.empty(); }
};
enum class DropEffect { None, Link };

class Window;

class WindowEvents {
 public:
  // Paint `dirty` (window coordinates) of `surface`, the window's picture,
  // which keeps what was painted before.
  virtual void OnPaint(Bitmap32& surface, const Rect& dirty) = 0;
  virtual void OnMouseDown(MouseButton, int /*x*/, int /*y*/, unsigned /*mods*/, ClickKind) {}
  virtual void OnMouseUp(MouseButton, int /*x*/, int /*y*/, unsigned /*mods*/) {}
  virtual void OnMouseMove(int /*x*/, int /*y*/, unsigned /*mods*/) {}
  virtual void OnMouseLeave() {}
  virtual void OnWheel(int /*delta*/, int /*x*/, int /*y*/, unsigned /*mods*/) {}  // 120 a notch, up positive
  virtual void OnKeyDown(int /*vk*/, unsigned /*mods*/) {}
  virtual void OnKeyUp(int /*vk*/, unsigned /*mods*/) {}
  virtual void OnChar(char32_t) {}
  // Text an input method composed; by default each character goes to OnChar.
  virtual void OnImeResult(const UnicodeString& text);
  // A drag from another program. OnDropEnter comes once with the data, which
  // stays the same until OnDropLeave or OnDrop; false refuses the whole drag
  // (nothing else of it arrives). OnDropMove answers whether a drop there
  // would be taken.
  virtual bool OnDropEnter(const DropData&, int /*x*/, int /*y*/) { return false; }
  virtual DropEffect OnDropMove(const DropData&, int /*x*/, int /*y*/) { return DropEffect::None; }
  virtual void OnDropLeave() {}
  virtual void OnDrop(const DropData&, int /*x*/, int /*y*/) {}
  virtual void OnMoved(int /*x*/, int /*y*/) {}
  virtual void OnResized(int /*w*/, int /*h*/) {}
  virtual void OnFocus(bool /*gained*/) {}
  virtual void OnCaptureLost() {}
  virtual void OnCloseRequest() {}
  // Activation among the program's windows: `other` is the window that
  // gains activation (when this one loses it) or loses it (when this one
  // gains it); nullptr when it is none of ours.
  virtual void OnActivate(bool /*active*/, Window* /*other*/) {}

 protected:
  ~WindowEvents() = default;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual void SetBounds(const Rect& screen) = 0;
  virtual Rect Bounds() const = 0;
  virtual void SetTitle(const UnicodeString& title) = 0;
  virtual void Show(Activation how) = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Iconifies a shown window (the desktop keeps it on its task bar); the
  // next Show restores it.
  virtual void Minimize() = 0;
  virtual bool Minimized() const = 0;
  virtual void SetTopMost(bool on) = 0;
  virtual void SetTaskbarEntry(bool on) = 0;
  // Asks for the user's attention (the desktop's urgency hint: the task
  // bar entry flashes or is marked) until switched off; kept while the
  // window is hidden and shown again.
  virtual void SetUrgent(bool on) = 0;
  virtual bool Urgent() const = 0;
  // Visible part of the window as a union of rectangles; empty: all of it.
  virtual void SetShape(const std::vector<Rect>& region) = 0;
  // Pointer input passes through the window to whatever lies beneath it
  // (the window's input region is empty); the window still shows.
  virtual void SetClickThrough(bool on) = 0;
  virtual bool ClickThrough() const = 0;
  // Per-pixel alpha of the surface is used where a compositor allows it;
  // false when the window can only be opaque.
  virtual bool SetPerPixelAlpha(bool on) = 0;
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  virtual void SetCursor(Cursor c) = 0;
  // Hands a move or an edge resize over to the window system, as a press
  // on a caption or a frame would (screen coordinates of the press).
  virtual void BeginSystemMove(int screenX, int screenY) = 0;
  virtual void BeginSystemResize(ResizeEdge edge, int screenX, int screenY) = 0;
  // The hint shown while the pointer rests on the window; empty: none.
  virtual void SetHintText(const UnicodeString& text) = 0;
  // Where the caret is (window coordinates), so that an input method puts
  // its composition window beside it.
  virtual void SetImeCursor(const Rect& caret) = 0;
  // A popup: it takes the keyboard when shown with activation, but a click
  // on it leaves activation where it is.
  virtual void SetNoActivate(bool on) { (void)on; }
  virtual bool NoActivate() const { return false; }
  // A window that takes no input: pointer and keys pass it by (its own
  // modal boxes are windows of their own and still take theirs).
  virtual void SetInputEnabled(bool on) { inputEnabled_ = on; }
  bool InputEnabled() const { return inputEnabled_; }
  // The window system's frame of a dialog around the window: a title bar
  // with the title and a close box, and no resizing (off: borderless).
  virtual void SetDialogFrame(bool on) { dialogFrame_ = on; }
  bool DialogFrame() const { return dialogFrame_; }
  // The window's icon on its title bar and task bar entry; an empty
  // picture takes it away.
  virtual void SetIcon(const Bitmap32& picture) { icon_ = picture; }
  const Bitmap32& Icon() const { return icon_; }
  // A window kept above `owner` (and minimised with it) by the window
  // system; nullptr: none. The owner must outlive the tie or end it first.
  virtual void SetTransientFor(Window* owner) { transientFor_ = owner; }
  Window* TransientFor() const { return transientFor_; }

  // Marks part of the window as needing paint; the paint comes later from
  // the loop, once for everything marked until then.
  virtual void Invalidate(const Rect& r) = 0;
  void InvalidateAll() { Invalidate({0, 0, Bounds().Width(), Bounds().Height()}); }
  // Paints what is marked now.
  virtual void Update() = 0;
  // Shows a picture painted elsewhere, now: it becomes the window's surface
  // (one of another size gives the part that fits). The owner's paint
  // handler then finds the picture already in place.
  virtual void ShowPicture(Bitmap32&& picture) = 0;
  // The picture shown now, handed back to be painted over and shown again
  // (its memory used once more); the window holds none until then.
  virtual Bitmap32 TakePicture() = 0;
  // The picture as the user sees it.
  virtual const Bitmap32& Surface() const = 0;
  virtual std::uint64_t PaintCount() const = 0;

 protected:
  bool inputEnabled_ = true;
  bool dialogFrame_ = false;
  Bitmap32 icon_;
  Window* transientFor_ = nullptr;
};

enum class UiBackend { Gtk, Headless };
UiBackend ActiveUiBackend();
// Chooses the backend; only before the first window. Gtk falls back to
// Headless (with a log line) when no display can be opened.
void UseUiBackend(UiBackend b);
// True when windows were to go on a display that could not be opened, so
// that they are headless: a program meant for a person should say so and
// end rather than run where nobody sees it.
bool DisplayUnavailable();
// For a program's main, before its first window: when DisplayUnavailable(),
// says so on standard error ("PROGRAM: cannot open display :N") and gives
// true, and the program ends with status 1.
bool ReportDisplayUnavailable(const char* program);
// For a program that decodes and draws tens of megabytes of pictures before
// its first frame (the bull-game table): the next `bytes` of the heap (at most
// 30 MB) are faulted in 2 MB pages where the system gives them on request
// (transparent huge pages in "madvise" mode), a few dozen page faults
// instead of thousands. Nothing is touched until it is used, but what is
// used is held in 2 MB steps: the client, which should hold little, does not
// call it.
void ReserveHeapInLargePages(std::size_t bytes);
// Reads the toolkit's look (its theme and settings) now, which the first
// window made would read: for a program that waits at start for work on
// other threads, and can do this meanwhile. Nothing without a display.
void PrepareWindowLook();

std::unique_ptr<Window> CreateWindow(WindowEvents& events);
// The pixels of a picture whose alpha is above 0, as rectangles for
// SetShape (runs of a row, joined with equal runs of the rows below). A
// picture without such pixels gives one empty rectangle: nothing shows.
std::vector<Rect> AlphaShape(const Bitmap32& picture);
Rect ScreenRect();
Rect WorkArea();
// The work area of the monitor that holds the point (the nearest monitor
// when none does).
Rect WorkAreaAt(int x, int y);
// The program's active window; nullptr when another program's is active.
Window* ActiveWindow();
// Pixels per inch of the screen (96 when the window system does not say).
int ScreenDpi();
// Runs fn once on the GUI loop: right after the next frame any window draws
// has gone out to the window system, or after fallback_ms when no window
// draws before then (the headless backend never does). For work that need
// not hold up a window's first picture.
void AfterNextFrame(std::function<void()> fn, std::uint32_t fallback_ms);
// Where the pointer is on the screen: the seat's pointer on GTK, the last
// injected position on the headless backend.
void PointerPos(int& x, int& y);

// Input and pictures of headless windows, for tests and tools. On a GTK
// window the injection calls go straight to its events, as real input would.
// Pointer input to a click-through window reaches nobody.
namespace headless {
void SetScreen(const Rect& screen, const Rect& work);
// Moves the pointer without touching any window (screen coordinates). The
// injected mouse events below move it too, to their window's point.
void SetPointerPos(int x, int y);
// Whether a compositor runs, so that windows may have per-pixel alpha (on
// at start); windows made while it is off show opaque, as without one.
void SetCompositing(bool on);
void MouseDown(Window& w, MouseButton b, int x, int y, unsigned mods = 0, ClickKind k = ClickKind::Single);
void MouseUp(Window& w, MouseButton b, int x, int y, unsigned mods = 0);
void MouseMove(Window& w, int x, int y, unsigned mods = 0);
void Click(Window& w, int x, int y);
void DoubleClick(Window& w, int x, int y);
void Wheel(Window& w, int delta, int x, int y);
void Key(Window& w, int vk, unsigned mods = 0);
void Char(Window& w, char32_t c);
void Leave(Window& w);
Cursor CurrentCursor(const Window& w);
// A drag from another program: enter (false: refused), moves, then a leave
// or a drop.
bool DragEnter(Window& w, const DropData& data, int x, int y);
DropEffect DragMove(Window& w, int x, int y);
void DragLeave(Window& w);
void Drop(Window& w, int x, int y);
const UnicodeString& HintText(const Window& w);
Rect ImeCursor(const Window& w);
// Text committed by an input method.
void ImeResult(Window& w, const UnicodeString& text);
// Writes the surface (transparent where the shape leaves nothing) as PNG.
bool DumpPng(const Window& w, const std::string& path);
// Makes the window the active one (as a click on it or the window system
// would); the one that was active hears it first.
void Activate(Window& w);
// The whole screen as the user sees it: every shown window over a black
// screen, in the order they were shown (kept-above windows last), as PNG.
bool DumpScreenPng(const std::string& path);
}  // namespace headless

}  // namespace plat

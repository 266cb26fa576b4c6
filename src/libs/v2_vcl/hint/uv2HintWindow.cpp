/*
 * Runs the hint popup as a small state machine driven by a polling timer. ShowHint only records a
 * point and a tick; Poll later compares ticks and pointer positions and decides when to show or
 * hide. Both work on the same state, point and ticks, so a request never opens anything by itself.
 */
#include "uv2HintWindow.h"

#include "clock.h"
#include "loop.h"

namespace {

constexpr std::uint32_t kHintFill = 0xffffffe1u;  // pale yellow
constexpr std::uint32_t kOutline = 0xff000000u;

std::unique_ptr<Tv2HintWindow>& Instance() {
  static std::unique_ptr<Tv2HintWindow> instance;
  return instance;
}

}  // namespace

Tv2HintWindow::Tv2HintWindow() : FWindow(plat::CreateWindow(*this)) {
  FWindow->SetTaskbarEntry(false);
  FWindow->SetBounds({0, 0, 30, 20});
  _Timer.SetInterval(kPollMs);
  _Timer.SetOnTimer(plat::Method(this, &Tv2HintWindow::Poll));
}

Tv2HintWindow::~Tv2HintWindow() { _Timer.SetEnabled(false); }

void Tv2HintWindow::ShowHint(Integer X, Integer Y) {
  if (X == _PosX && Y == _PosY) return;
  if (_State == hsShowing) {
    // Hide sets hsHide, so the preparing state has to be written after it.
    Hide();
    _State = hsPreparShow;
  } else if (_State == hsHide) {
    _State = hsPreparShow;
  }
  _PosX = X;
  _PosY = Y;
  _PrepareShowTick = plat::GetTickCount();
}

void Tv2HintWindow::Hide() {
  FWindow->Hide();
  _State = hsHide;
}

bool Tv2HintWindow::PointerMoved(Integer& x, Integer& y) const {
  plat::PointerPos(x, y);
  return x != _PosX || y != _PosY;
}

void Tv2HintWindow::Poll(TsTimer*) {
  const Cardinal now = plat::GetTickCount();
  Integer x = 0, y = 0;
  switch (_State) {
    case hsPreparShow:
      // the wait starts again wherever the pointer moved to
      if (PointerMoved(x, y)) {
        _PosX = x;
        _PosY = y;
        _PrepareShowTick = now;
      }
      // The comparison is strict: a rest of exactly 300 ms waits for the next poll.
      if (now - _PrepareShowTick > kRestMs) {
        _State = hsShowing;
        Show();
        _ShowStartTick = now;
      }
      break;
    case hsShowing:
      if (now - _ShowStartTick > kShowMs || PointerMoved(x, y)) {
        _State = hsHide;
        // Forgets the point, as ShowHint would otherwise ignore a new request at the same place.
        _PosX = -1;
        Hide();
      }
      break;
    case hsHide:
      break;
  }
}

void Tv2HintWindow::Show() {
  // Poll has already entered hsShowing, so an empty text just runs out its time with no window
  // open.
  if (Fd2Hint.empty()) return;
  const plat::TextSize size = plat::MeasureText(FFont, Fd2Hint);
  const Integer w = size.Width + 2, h = size.Height + 2;
  // near the screen's right edge the hint opens to the left of the point
  Integer x = _PosX;
  // On a screen 1920 wide, a hint 60 wide at x = 1900 would end at 1960, so it opens at 1840.
  if (plat::ScreenRect().Width() < x + w) x = _PosX - w;
  const Integer y = _PosY + kBelow;
  FWindow->SetBounds({x, y, x + w, y + h});
  FWindow->SetTopMost(true);
  FWindow->Show(plat::Activation::NoActivate);
  FWindow->InvalidateAll();
}

// Pale yellow inside a one-pixel black outline, the text at (0, 0).
void Tv2HintWindow::OnPaint(plat::Bitmap32& surface, const plat::Rect& dirty) {
  // Only the dirty part is painted, but the outline is tested in surface coordinates, so partial
  // repaints draw no false edges.
  const plat::Rect c = plat::IntersectRect(dirty, {0, 0, surface.Width, surface.Height});
  for (int y = c.Top; y < c.Bottom; ++y) {
    std::uint32_t* row = surface.Row(y);
    const bool edgeRow = y == 0 || y == surface.Height - 1;
    for (int x = c.Left; x < c.Right; ++x)
      row[x] = edgeRow || x == 0 || x == surface.Width - 1 ? kOutline : kHintFill;
  }
  plat::DrawText(surface, c, 0, 0, FFont, Fd2Hint);
}

Tv2HintWindow& v2HintWindow() {
  std::unique_ptr<Tv2HintWindow>& w = Instance();
  if (!w) w = std::make_unique<Tv2HintWindow>();
  return *w;
}

// References from v2HintWindow dangle after this; the next call makes a new window.
void v2FreeHintWindow() { Instance().reset(); }

// The one hint window of the skinned controls, which have no windows of
// their own: the skin manager hands it a text and the pointer's screen
// point when the pointer enters an object with a hint. It waits until the
// pointer has rested for 300 ms, shows the text 25 pixels below the point
// for at most a second, and hides as soon as the pointer moves.
//
// A borderless, top-most popup without a taskbar entry that never takes
// the focus. GUI thread only; a 30 ms window timer polls the pointer.
#pragma once

#include <memory>

#include "bitmap32.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "window.h"

enum THintState { hsPreparShow, hsShowing, hsHide };

class Tv2HintWindow final : private plat::WindowEvents {
 public:
  Tv2HintWindow();  // hidden, 30 x 20 at (0, 0), polling
  ~Tv2HintWindow();
  Tv2HintWindow(const Tv2HintWindow&) = delete;
  Tv2HintWindow& operator=(const Tv2HintWindow&) = delete;

  const UnicodeString& d2Hint() const { return Fd2Hint; }
  void Setd2Hint(const UnicodeString& v) { Fd2Hint = v; }
  // Asks for the hint at a screen point; the same point again changes
  // nothing.
  void ShowHint(Integer X, Integer Y);
  // Hides without activating, moving or reordering anything.
  void Hide();

  THintState State() const { return _State; }
  bool Visible() const { return FWindow->Visible(); }
  const plat::Window& Window() const { return *FWindow; }

  // Milliseconds the pointer must rest before the hint shows, and the most
  // it stays.
  static constexpr Cardinal kRestMs = 300;
  static constexpr Cardinal kShowMs = 1000;
  static constexpr Cardinal kPollMs = 30;
  // The hint opens this far below the point.
  static constexpr Integer kBelow = 25;

 private:
  void OnPaint(plat::Bitmap32& surface, const plat::Rect& dirty) override;
  void Poll(TsTimer* Sender);
  void Show();
  bool PointerMoved(Integer& x, Integer& y) const;

  UnicodeString Fd2Hint;
  std::unique_ptr<plat::Window> FWindow;
  TsTimer _Timer;
  Integer _PosX = -1, _PosY = -1;
  THintState _State = hsHide;
  Cardinal _PrepareShowTick = 0;
  Cardinal _ShowStartTick = 0;
  plat::Font32 FFont;
};

// The program's hint window, made on first use (after the window backend
// has been chosen) and freed at exit or by v2FreeHintWindow.
Tv2HintWindow& v2HintWindow();
void v2FreeHintWindow();

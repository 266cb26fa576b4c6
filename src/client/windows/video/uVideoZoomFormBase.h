// The zoom window's frame: a borderless window that stays on top, filled by
// its skin (skin\ui\VideoZoomForm.xml from the skin archive). A press on
// the skin goes to SkinMouseDown (here: dragging by the top 30 rows except
// the rightmost 50); the clicks of B_ZoomOut, B_ZoomIn and B_Close go to
// the window built on it. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"

// The layouts' framework cannot share a unit with the scenes': windows that
// include this header see the binder by name only.
class TVideoZoomFormSkinMng;

class TVideoZoomFormBase : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  explicit TVideoZoomFormBase(plat::Form* Owner);
  ~TVideoZoomFormBase() override;

  TVideoZoomFormSkinMng& Skin() { return *FSkin; }

 protected:
  virtual void SkinMouseDown(plat::MouseButton b, int X, int Y);
  virtual void B_ZoomOutClick() {}
  virtual void B_ZoomInClick() {}
  virtual void B_CloseClick() {}
  // Starts moving the window by the pointer pressed at (X, Y) of the skin.
  void DragFrom(plat::Control& Where, int X, int Y);

 private:
  std::unique_ptr<TVideoZoomFormSkinMng> FSkin;
};

// The frame of a room dialog built from an XML layout: a borderless window
// above the others without a taskbar entry, filled by its layout (the
// binder TSkin, whose path a window built on it may change), sized to the
// layout, and dragged by a press in its top 30 rows except the rightmost
// ones. The binders belong to the layouts' framework, whose headers cannot
// share a unit with the scenes': the members (uLayoutFormBaseImpl.h) are
// made once in the unit of each frame, by an explicit instantiation there,
// and the other units see the binder by name. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"

template <class TSkin>
class TLayoutFormBase : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  ~TLayoutFormBase() override;

  TSkin& Skin() { return *FSkin; }

 protected:
  TLayoutFormBase(plat::Form* Owner, const UnicodeString& Title);
  // Makes the binder over the whole window, loads the layout (its path
  // through AdjustSkinPath), binds the objects and sizes the window to the
  // layout (DefaultWidth x DefaultHeight when it gives no size).
  TSkin& LoadLayout(int DefaultWidth, int DefaultHeight);
  // May change the layout's path below the program folder.
  virtual void AdjustSkinPath(UnicodeString& /*Path*/) {}
  // A press on the skin: starts moving the window when it falls in the
  // drag band.
  virtual void SkinMouseDown(plat::MouseButton b, int X, int Y) { DragFrom(b, X, Y, kDragRightSpare); }
  // Moves the window with the pointer when (X, Y) is in the top rows and
  // left of the skin's width less RightSpare.
  void DragFrom(plat::MouseButton b, int X, int Y, int RightSpare);

 private:
  std::unique_ptr<TSkin> FSkin;
};

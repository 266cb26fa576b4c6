// The frame of the timed broadcasts list built from an XML layout
// (skin\xml\RoomTimerMessageForm.xml from the skin archive): a borderless
// window above the others, filled by its layout, dragged by a press in its
// top 30 rows except the rightmost 50, and handing the six buttons' clicks
// (B_Cancel, B_close, B_Add, B_Edit, B_Del, B_Ok) to the window built on
// it. The window built on it calls FormCreate at the end of its
// constructor. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"

// The binder belongs to the layouts' framework, whose headers cannot share
// a unit with the scenes': windows that include this header see it by name.
namespace v2layout {
class TRoomTimerMessageFormSkinMng;
}

class TRoomTimerMessageFormBase : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  explicit TRoomTimerMessageFormBase(plat::Form* Owner);
  ~TRoomTimerMessageFormBase() override;

  v2layout::TRoomTimerMessageFormSkinMng& Skin() { return *FSkin; }

  // The buttons' handlers (empty here).
  virtual void CancelClick() {}
  virtual void CloseClick() {}
  virtual void AddClick() {}
  virtual void EditClick() {}
  virtual void DelClick() {}
  virtual void OkClick() {}

 protected:
  // Makes the binder over the whole window, loads the layout (its path
  // through AdjustSkinPath), binds the objects and the buttons.
  void FormCreate();
  // May change the layout's path below the program folder.
  virtual void AdjustSkinPath(UnicodeString& /*Path*/) {}
  // A press on the skin: starts moving the window when it falls in the
  // drag band.
  virtual void SkinMouseDown(plat::MouseButton b, int X, int Y);
  // Moves the window with the pointer when (X, Y) is in the top rows and
  // left of the skin's width less RightSpare.
  void DragFrom(plat::MouseButton b, int X, int Y, int RightSpare);

 private:
  std::unique_ptr<v2layout::TRoomTimerMessageFormSkinMng> FSkin;
};

// The private video window's frame: a borderless window that stays on
// top, filled by its skin (skin\ui\VideoPMicForm.xml from the skin
// archive), sent behind the window's own controls. A press on the skin
// goes to SkinMouseDown (here: dragging by the top 30 rows except the
// rightmost 50); the clicks of B_ZoomOut, B_ZoomIn, L_NickName, B_Close,
// B_Audio and B_Video go to six operations the window built on it fills.
// GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"

// The layouts' framework cannot share a unit with the scenes': windows that
// include this header see the binder by name only.
class TVideoPMicFormSkinMng;

class TVideoPMicFormBase : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  explicit TVideoPMicFormBase(plat::Form* Owner);
  ~TVideoPMicFormBase() override;

  TVideoPMicFormSkinMng& Skin() { return *FSkin; }

 protected:
  virtual void SkinMouseDown(plat::MouseButton b, int X, int Y);
  virtual void B_ZoomOutClick() {}
  virtual void B_ZoomInClick() {}
  virtual void L_NickNameClick() {}
  virtual void B_CloseClick() {}
  virtual void B_AudioClick() {}
  virtual void B_VideoClick() {}
  // Starts moving the window by the pointer pressed at (X, Y) of Where.
  void DragFrom(plat::Control& Where, int X, int Y);

 private:
  std::unique_ptr<TVideoPMicFormSkinMng> FSkin;
};

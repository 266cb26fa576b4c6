// The own-camera window's frame: a borderless window that stays on top,
// filled by its skin (skin\ui\LocalVideoForm.xml from the skin archive),
// dragged by a press in its top 30 rows except the rightmost 50, and
// handing the clicks of the name, the two switches and the close button to
// the window built on it. GUI thread only.
#pragma once

#include <memory>

#include "types.h"

#include "forms.h"

// The skin binder (uLocalVideoFormSkinMng.h) belongs to the layouts'
// framework, whose headers cannot share a unit with the scenes': the
// windows that include this header see it by name only.
class TLocalVideoFormSkinMng;

class TLocalVideoFormBase : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  explicit TLocalVideoFormBase(plat::Form* Owner);
  ~TLocalVideoFormBase() override;

  TLocalVideoFormSkinMng& Skin() { return *FSkin; }

 protected:
  virtual void L_NickNameClick() {}
  virtual void B_AudioClick() {}
  virtual void B_VideoClick() {}
  virtual void B_CloseClick() {}

 private:
  void SkinMouseDown(plat::MouseButton b, int X, int Y);

  std::unique_ptr<TLocalVideoFormSkinMng> FSkin;
};

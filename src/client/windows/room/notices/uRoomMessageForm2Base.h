// The frame of the timed broadcast editor built from an XML layout
// (skin\xml\RoomMessageForm2.xml from the skin archive): a borderless
// window above the others, filled by its layout, dragged by a press in its
// top 30 rows except the rightmost 50, and handing the four buttons'
// clicks (B_Cancel, B_close, B_Emotion, B_OK) to the window built on it,
// which calls FormCreate at the end of its constructor. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"

namespace v2layout {
class TRoomMessageForm2SkinMng;
}

class TRoomMessageForm2Base : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  explicit TRoomMessageForm2Base(plat::Form* Owner);
  ~TRoomMessageForm2Base() override;

  v2layout::TRoomMessageForm2SkinMng& Skin() { return *FSkin; }

  virtual void CancelClick() {}
  virtual void CloseClick() {}
  virtual void EmotionClick() {}
  virtual void OkClick() {}

 protected:
  void FormCreate();
  virtual void AdjustSkinPath(UnicodeString& /*Path*/) {}
  virtual void SkinMouseDown(plat::MouseButton b, int X, int Y);
  void DragFrom(plat::MouseButton b, int X, int Y, int RightSpare);

 private:
  std::unique_ptr<v2layout::TRoomMessageForm2SkinMng> FSkin;
};

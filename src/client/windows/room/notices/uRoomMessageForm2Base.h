// The frame of the timed broadcast editor built from an XML layout
// (skin\xml\RoomMessageForm2.xml from the skin archive): the layout frame
// (borderless, above the others, dragged by its top 30 rows except the
// rightmost 50) handing the four buttons' clicks (B_Cancel, B_close,
// B_Emotion, B_OK) to the window built on it, which calls FormCreate at the
// end of its constructor. GUI thread only.
#pragma once

#include "uLayoutFormBase.h"

namespace v2layout {
class TRoomMessageForm2SkinMng;
}

extern template class TLayoutFormBase<v2layout::TRoomMessageForm2SkinMng>;

class TRoomMessageForm2Base : public TLayoutFormBase<v2layout::TRoomMessageForm2SkinMng> {
 public:
  explicit TRoomMessageForm2Base(plat::Form* Owner);
  ~TRoomMessageForm2Base() override;

  virtual void CancelClick() {}
  virtual void CloseClick() {}
  virtual void EmotionClick() {}
  virtual void OkClick() {}

 protected:
  // Loads the layout and binds the buttons.
  void FormCreate();
};

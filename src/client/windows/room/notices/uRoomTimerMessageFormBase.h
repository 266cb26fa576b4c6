// The frame of the timed broadcasts list built from an XML layout
// (skin\xml\RoomTimerMessageForm.xml from the skin archive): the layout
// frame (borderless, above the others, dragged by its top 30 rows except
// the rightmost 50) handing the six buttons' clicks (B_Cancel, B_close,
// B_Add, B_Edit, B_Del, B_Ok) to the window built on it. The window built
// on it calls FormCreate at the end of its constructor. GUI thread only.
#pragma once

#include "uLayoutFormBase.h"

namespace v2layout {
class TRoomTimerMessageFormSkinMng;
}

extern template class TLayoutFormBase<v2layout::TRoomTimerMessageFormSkinMng>;

class TRoomTimerMessageFormBase : public TLayoutFormBase<v2layout::TRoomTimerMessageFormSkinMng> {
 public:
  explicit TRoomTimerMessageFormBase(plat::Form* Owner);
  ~TRoomTimerMessageFormBase() override;

  // The buttons' handlers (empty here).
  virtual void CancelClick() {}
  virtual void CloseClick() {}
  virtual void AddClick() {}
  virtual void EditClick() {}
  virtual void DelClick() {}
  virtual void OkClick() {}

 protected:
  // Loads the layout and binds the buttons.
  void FormCreate();
};

// The lucky-gift popup: prizes of lucky gifts, one page at a time.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmWinForm : public TRoomPanelPart {
 public:
  explicit TfrmWinForm(plat::Control& Parent);
  void Clear();
  // Puts the popup above the room window's other panels.
  void BringToFront();
};

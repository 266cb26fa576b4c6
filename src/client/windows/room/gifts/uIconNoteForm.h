// The legend of the user-list icons.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TIconNoteForm : public TRoomPartForm {
 public:
  explicit TIconNoteForm(plat::Form* Owner);
};

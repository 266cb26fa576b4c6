// Currency exchange.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmMoney2MoneyForm : public TRoomPartForm {
 public:
  explicit TfrmMoney2MoneyForm(plat::Form* Owner);
  void Refresh(Integer Mode);
};

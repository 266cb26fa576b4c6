// The queue of gift effects waiting for the effect player.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TzqMng : public TRoomPartLog {
 public:
  TzqMng();
  // Queues the large effect of a gift: kept as
  // "Add <gift>,<count>,<giver>,<receiver>,<unit>,<gift name>".
  void Add(Cardinal GiftID, Cardinal Count, const UnicodeString& FromName, const UnicodeString& ToName,
           const UnicodeString& GiftUnit, const UnicodeString& GiftName);
};

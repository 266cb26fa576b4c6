#include "uRoomMoneyPacks.h"

#include "ufrmRoomForm.h"

bool TRoomMoneyPacks::DoPack(Cardinal /*Cmd*/, const Byte* /*Data*/, Integer /*Len*/) { return false; }

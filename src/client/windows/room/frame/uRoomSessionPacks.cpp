#include "uRoomSessionPacks.h"

#include "ufrmRoomForm.h"

bool TRoomSessionPacks::DoPack(Cardinal /*Cmd*/, const Byte* /*Data*/, Integer /*Len*/) { return false; }

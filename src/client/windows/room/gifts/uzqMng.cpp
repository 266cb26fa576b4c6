#include "uzqMng.h"

TzqMng::TzqMng()
    : TRoomPartLog("TzqMng") {}

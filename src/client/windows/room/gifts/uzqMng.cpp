#include "uzqMng.h"

#include <string>

#include "text.h"

TzqMng::TzqMng()
    : TRoomPartLog("TzqMng") {}

void TzqMng::Add(Cardinal GiftID, Cardinal Count, const UnicodeString& FromName, const UnicodeString& ToName,
                 const UnicodeString& GiftUnit, const UnicodeString& GiftName) {
  Note("Add " + std::to_string(GiftID) + "," + std::to_string(Count) + "," + plat::ToUtf8(FromName) + "," +
       plat::ToUtf8(ToName) + "," + plat::ToUtf8(GiftUnit) + "," + plat::ToUtf8(GiftName));
}

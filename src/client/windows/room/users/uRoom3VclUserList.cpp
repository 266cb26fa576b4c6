#include "uRoom3VclUserList.h"

#include "uCommon.h"
#include "uDataMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"

TRoom3VclUserList::TRoom3VclUserList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclUserList", Owner, Room, Skin, Tables) {}

void TRoom3VclUserList::ClearLists() { Note("ClearLists"); }

void TRoom3VclUserList::ShowUserTab() { Note("ShowUserTab"); }

void TRoom3VclUserList::SelectUser(Cardinal UserID) { Note("SelectUser " + std::to_string(UserID)); }

bool TRoom3VclUserList::IsListed(Cardinal UserID) const {
  // Room right 23: seeing hidden users.
  constexpr Cardinal kSeeHidden = 23;
  TRoomUserInfo rec;
  if (!FTables.Users.GetUser(UserID, rec)) return false;
  return UserID == FTables.Session.UserID || rec.Mystery == 0 || FTables.RoomCmds.CanDo(kSeeHidden);
}

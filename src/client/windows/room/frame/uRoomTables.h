// The session's data tables as the room reads them. The hall owns the
// tables for the whole run and hands the room window (and through it the
// room's parts) references to them. GUI thread only.
#pragma once

class TCommon;
class TUserMng;
class TUserGroupMng;
class TGiftInfoMng;
class TSealInfoMng;
class TMngCmdMng;
class TRoomCmdMng;
class TCarMng;
class TVipMng;
class TConfigMng;
class TMessageMng2;

struct TRoomTables {
  TCommon& Session;
  TUserMng& Users;
  TUserGroupMng& Groups;
  TGiftInfoMng& Gifts;
  TSealInfoMng& Seals;
  TMngCmdMng& MngCmds;
  TRoomCmdMng& RoomCmds;
  TCarMng& Cars;
  TVipMng& Vips;
  TConfigMng& Config;
  TMessageMng2& Messages;
};

// The users at the bull-game table, keyed by user id: each kept as the 34
// bytes of its wire record in a memory hash of the class library. One
// instance, made and freed by the main window. GUI thread only.
#pragma once

#include "intf.h"
#include "types.h"
#include "uBullProto.h"
#include "uQuillet_Intf.h"

namespace hornfray {

class TUserMng {
 public:
  TUserMng();
  ~TUserMng();
  TUserMng(const TUserMng&) = delete;
  TUserMng& operator=(const TUserMng&) = delete;

  // Stores the user, over the stored one of the same id.
  void Add(const TcUserInfo& ou);
  // Overwrites the stored user of that id; nothing when there is none.
  void SetUserInfo(const TcUserInfo& ou);
  bool HasUser(Cardinal id);
  void Del(Cardinal id);
  // Empty when unknown.
  AnsiString GetNickName(Cardinal id);
  // False (ou untouched) when unknown.
  bool GetUser(Cardinal id, TcUserInfo& ou);
  // 0 when unknown.
  double GetUserMoney(Cardinal id);
  // Stores the coins when the id is known.
  void SetUserMoney(Cardinal id, double money);

  Iv4MemHash& List() { return *_List; }
  Integer Count();

 private:
  TIntf<Iv4MemHash> _List;
};

}  // namespace hornfray

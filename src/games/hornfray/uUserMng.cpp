/*
 * Keeps each user as a packed byte record in a hash keyed by user id. Pack turns a TcUserInfo into
 * those bytes for Add and SetUserInfo, and GetUser decodes them again, so the nickname and money
 * getters read from a decoded copy. SetUserMoney therefore has to write its changed copy back
 * through SetUserInfo.
 */
#include "uUserMng.h"

#include <cstring>

#include "uNetRecord.h"

extern "C" void __Get_MemHash_Class(Iv4MemHash** out);

namespace hornfray {

namespace {

// The record as the wire lays it out.
TNetRecord Pack(const TcUserInfo& ou) {
  // The fields lie end to end: the 16-character string at 8 takes a length byte as well, so the
  // next field starts at 25, and the 8-byte double at 26 ends at 34.
  TNetRecord r(TcUserInfo::kSize);
  r.U32(0, ou.Base.UserID);
  r.ShortStr(4, 2, ou.Base.UserSex);
  r.U8(7, ou.Base.UserType);
  r.ShortStr(8, 16, ou.Base.NickName);
  r.U8(25, ou.Base.HeaderIndex);
  r.F64(26, ou.Online.UserMoney);
  return r;
}

}  // namespace

TUserMng::TUserMng() { __Get_MemHash_Class(_List.put()); }

TUserMng::~TUserMng() = default;

void TUserMng::Add(const TcUserInfo& ou) {
  const TNetRecord r = Pack(ou);
  void* p = nullptr;
  // A known id is overwritten in its stored block, so it keeps one entry.
  if (_List->GetValue(ou.Base.UserID, p) && p) {
    std::memcpy(p, r.Data(), TcUserInfo::kSize);
    return;
  }
  _List->Add(ou.Base.UserID, r.Data(), static_cast<Integer>(TcUserInfo::kSize));
}

void TUserMng::SetUserInfo(const TcUserInfo& ou) {
  void* p = nullptr;
  if (!_List->GetValue(ou.Base.UserID, p) || !p) return;
  const TNetRecord r = Pack(ou);
  std::memcpy(p, r.Data(), TcUserInfo::kSize);
}

bool TUserMng::HasUser(Cardinal id) { return _List->HasKey(id); }

void TUserMng::Del(Cardinal id) { _List->Remove(id); }

bool TUserMng::GetUser(Cardinal id, TcUserInfo& ou) {
  void* p = nullptr;
  if (!_List->GetValue(id, p) || !p) return false;
  ou = bull::ReadUserInfo(TNetReader(p, TcUserInfo::kSize), 0);
  return true;
}

AnsiString TUserMng::GetNickName(Cardinal id) {
  TcUserInfo ou;
  return GetUser(id, ou) ? ou.Base.NickName : AnsiString();
}

double TUserMng::GetUserMoney(Cardinal id) {
  TcUserInfo ou;
  return GetUser(id, ou) ? ou.Online.UserMoney : 0.0;
}

void TUserMng::SetUserMoney(Cardinal id, double money) {
  TcUserInfo ou;
  if (!GetUser(id, ou)) return;
  ou.Online.UserMoney = money;
  SetUserInfo(ou);
}

Integer TUserMng::Count() { return _List->GetCount(); }

}  // namespace hornfray

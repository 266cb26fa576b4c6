/*
 * Finds the room window afresh on each call and reads the own balances or the network client from
 * it, keeping no pointer between calls.
 */
#include "uMoneyRoom.h"

#include "uCommon.h"
#include "uDm.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"

namespace moneyroom {

namespace {

// Also null when the room form is of another class.
TfrmRoomForm* Room() { return dm ? dynamic_cast<TfrmRoomForm*>(dm->RoomForm()) : nullptr; }

template <class Get>
double Own(Get get) {
  TfrmRoomForm* r = Room();
  return r && Common ? get(r->Tables().Users, Common->UserID) : 0.0;
}

}  // namespace

double OwnMoney() {
  return Own([](const TUserMng& u, Cardinal id) { return u.GetUserMoney(id); });
}
double OwnGold() {
  return Own([](const TUserMng& u, Cardinal id) { return u.GetUserGold(id); });
}
double OwnScore() {
  return Own([](const TUserMng& u, Cardinal id) { return u.GetUserScore(id); });
}

TRoom3NetMng* Net() {
  TfrmRoomForm* r = Room();
  return r ? &r->RoomNet() : nullptr;
}

}  // namespace moneyroom

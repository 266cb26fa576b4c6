// What the money windows need of the room the user is in: the own balances
// from the room's user table and the room's network client. Both are
// reached through the data module's room window; without a room the
// balances are 0 and nothing can be sent. GUI thread only.
#pragma once

#include "types.h"

class TRoom3NetMng;

namespace moneyroom {

double OwnMoney();
double OwnGold();
double OwnScore();
// Null without a room window.
TRoom3NetMng* Net();

}  // namespace moneyroom

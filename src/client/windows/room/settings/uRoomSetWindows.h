// The room menus' way to the settings windows and the managers window: the
// room window installs them when it is made (its owner, the hall, owns the
// advanced window; its room client sends what they send) and removes them
// before its room client goes.
//
// The managers window is made on first use and kept until removal; a
// settings window is made for every use, the hidden ones freed then.
// GUI thread only.
#pragma once

#include <functional>

#include "types.h"

namespace plat {
class Form;
}
class TCommon;
class TRoom3NetMng;
class TRoomCmdMng;

void InstallRoomSetWindows(plat::Form* Hall, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights);
void RemoveRoomSetWindows();

// The managers window once made, and the settings window opened last (null
// when none is open).
class TfrmSetMngForm;
TfrmSetMngForm* RoomSetManagersWindow();
plat::Form* LastRoomSetWindow();

// Opens the timed broadcasts window of the advanced settings' L_RoomMessage;
// its own part fills it. Empty, the click is logged.
std::function<void(plat::Form* Owner)>& TimerMessagesWindowHook();

// What several units of the room window share: the numbers of the room
// server's packets more than one of them follows, and the check of a
// picture name taken from the room record.
#pragma once

#include <string_view>

#include "types.h"

constexpr Cardinal kCmdLoginAnswer = 30102;
constexpr Cardinal kCmdUsersArrived = 31013;
constexpr Cardinal kCmdUserLeft = 31014;
constexpr Integer kUserLeftSize = 16;
constexpr Cardinal kCmdRoomCmd = 34001;
constexpr Cardinal kCmdColorBar = 45002;
constexpr Cardinal kCmdCarBought = 45012;
constexpr Cardinal kCmdCarSold = 45022;

// A picture name of the room record that stays inside the program folder:
// relative, without a drive, a scheme or a ".." step.
bool InsideProgramFolder(std::u16string_view Name);

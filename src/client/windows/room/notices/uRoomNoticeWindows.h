// The room's ways to its message windows: the room window installs them
// when it is made and removes them before its room client goes.
//
//  - the room menus' quick-reply editor and announcement window (their
//    DmWindows hooks), the chat bar's automatic-reply editor (its opener);
//  - the advanced settings' timed broadcasts link, which opens the layout
//    list: that list asks the server for the stored broadcasts (35006) and
//    waits, OK disabled, until the answer (35007) fills it, so the stored
//    list is never replaced by an empty one by mistake.
//
// Announcement windows are made for every opening; those closed before are
// freed at the next one. GUI thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "types.h"

class TfrmRoomForm;
class TfrmRoomMessageForm;
class TRoomTimerMessageForm;

void InstallRoomNoticeWindows(TfrmRoomForm& Room);
void RemoveRoomNoticeWindows();

// The announcement windows opened so far (closed ones until the next opening).
const std::vector<std::unique_ptr<TfrmRoomMessageForm>>& RoomMessageWindows();

// The layout list of the advanced settings while it is open (null else).
TRoomTimerMessageForm* LayoutTimerList();
// A received list (35007's block) for a layout list that waits for one:
// true when the list took it.
bool FillWaitingTimerList(std::span<const Byte, 1464> Block);

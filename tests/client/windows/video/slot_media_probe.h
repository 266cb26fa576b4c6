// The slot's own objects for the slot media tests: the layouts' framework
// cannot share a unit with the room window's scene, so this unit reaches
// them.
#pragma once

class TRoomVideoSlot;
class TSlotMedia;

namespace mediaprobe {
TSlotMedia& Media(TRoomVideoSlot& Slot);
// The slot's buttons (enabled, down).
bool RecVideoEnabled(TRoomVideoSlot& Slot);
bool RecAudioEnabled(TRoomVideoSlot& Slot);
// Clicks the named button of the slot.
void Click(TRoomVideoSlot& Slot, const char* Name);
int FramesDrawn(TRoomVideoSlot& Slot);
// The slot's screen position.
void ScreenPos(TRoomVideoSlot& Slot, int& X, int& Y);
}  // namespace mediaprobe

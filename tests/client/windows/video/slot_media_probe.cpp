/*
 * Casts the given slot to TRoom3VclVideo by reference, so any other class throws std::bad_cast,
 * then reads or drives it.
 */
#include "slot_media_probe.h"

#include "uRoom3VclVideo.h"
#include "uv2Button.h"

namespace mediaprobe {

namespace {
TRoom3VclVideo& Of(TRoomVideoSlot& Slot) { return dynamic_cast<TRoom3VclVideo&>(Slot); }
}  // namespace

TSlotMedia& Media(TRoomVideoSlot& Slot) { return Of(Slot).Media(); }
// A null button also reads as disabled.
bool RecVideoEnabled(TRoomVideoSlot& Slot) { return Of(Slot).B_RecVideo && Of(Slot).B_RecVideo->Enable(); }
bool RecAudioEnabled(TRoomVideoSlot& Slot) { return Of(Slot).B_RecAudio && Of(Slot).B_RecAudio->Enable(); }
void Click(TRoomVideoSlot& Slot, const char* Name) {
  // Calls the handler directly without checking Enable; a null object or unset handler does
  // nothing.
  Tv2Base* o = Of(Slot).FindObjByName(Name);
  if (o && o->OnClick) o->OnClick(o);
}
int FramesDrawn(TRoomVideoSlot& Slot) { return Of(Slot).FramesDrawn(); }
void ScreenPos(TRoomVideoSlot& Slot, int& X, int& Y) {
  X = 0;
  Y = 0;
  Of(Slot).ClientToScreen(X, Y);
}

}  // namespace mediaprobe

// One public microphone slot of the room: who holds the microphone, the
// live picture and sound of the holder, and the slot's buttons, laid out
// by the slot layout (skin\ui\VideoForm.xml or VideoForm2.xml).
//
// Until the slot is built it keeps, in order, what the room window asks of
// it (see uRoomPart.h). The room window reaches it as a TRoomVideoSlot
// (uRoomVideoSlot.h). The frame and data calls come from the codec's
// threads as well as the GUI thread; everything else is GUI thread only.
#pragma once

#include <array>
#include <atomic>
#include <span>

#include "types.h"
#include "uRoomPart.h"
#include "uRoomVideoSlot.h"
#include "uv2CustMng.h"

class IRoomInterface;

class TRoom3VclVideo : public Tv2CustMng, public TRoomPartLog, public TRoomVideoSlot {
 public:
  using TRoomVideoSlot::kMicInfoSize;

  explicit TRoom3VclVideo(IRoomInterface* Room);

  plat::Control& SlotControl() override { return *this; }
  TRoomPartLog& SlotCalls() override { return *this; }
  void SetSlotName(const std::string& Name) override { SetName(Name); }

  // Loads the slot layout from the skin archive.
  void LoadLayout(const UnicodeString& FileName) override;
  void SetIndex(Integer Index) override;
  Integer Index() const override { return FIndex; }
  // The room's audio/video server (IPv4, network byte order) and this
  // slot's port.
  void SetServer(Cardinal IP, Word Port) override;
  void SetMicInfo(std::span<const Byte, kMicInfoSize> Entry) override;
  void StartRecv() override;
  void SetUser(Cardinal UserID) override;
  // Nobody holds the microphone ("当前无人").
  void ResetUser() override;
  void Clear() override;
  // The holder's user id (0: nobody).
  Cardinal UserID() const override { return FUserID.load(); }
  // The local video and audio switches (checked: switched off here).
  void SetVideoChecked(bool Checked) override;
  void SetAudioChecked(bool Checked) override;
  // After the user list came: the buttons follow the own rights.
  void CheckButtons() override;
  // The receiver of the holder's stream: made with the first room login
  // answer; none until then.
  bool HasRecv() const override { return false; }
  void SetRecvVolume(Integer Value) override;
  void SetRecvAudioEnabled(bool On) override;

  // The receiver's callbacks; the room window calls them with the own
  // camera's data while the own user holds this slot. Any thread.
  void OnVideoFrame(const void* Frame, Integer Size) override;
  void OnVideoData(const void* Buf, Integer Len) override;
  void OnAudioData(const void* Buf, Integer Len) override;

  // The packet hook: every room packet, after the window's own handlers.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len) override;
  void Resize() override;

 private:
  [[maybe_unused]] IRoomInterface* FRoom;
  Integer FIndex = 0;
  std::atomic<Cardinal> FUserID{0};
};

// One public microphone slot of the room: who holds the microphone, the
// live picture and sound of the holder, and the slot's buttons, laid out
// by the slot layout (skin\ui\VideoForm.xml or VideoForm2.xml).
//
// Until the slot is built it keeps, in order, what the room window asks of
// it (see uRoomPart.h). The frame and data calls come from the codec's
// threads as well as the GUI thread; everything else is GUI thread only.
#pragma once

#include <array>
#include <atomic>
#include <span>

#include "types.h"
#include "uRoomPart.h"
#include "uv2CustMng.h"

class IRoomInterface;

class TRoom3VclVideo : public Tv2CustMng, public TRoomPartLog {
 public:
  static constexpr std::size_t kMicInfoSize = 14;

  explicit TRoom3VclVideo(IRoomInterface* Room);

  // Loads the slot layout from the skin archive.
  void LoadLayout(const UnicodeString& FileName);
  void SetIndex(Integer Index);
  Integer Index() const { return FIndex; }
  // The room's audio/video server (IPv4, network byte order) and this
  // slot's port.
  void SetServer(Cardinal IP, Word Port);
  void SetMicInfo(std::span<const Byte, kMicInfoSize> Entry);
  void StartRecv();
  void SetUser(Cardinal UserID);
  // Nobody holds the microphone ("当前无人").
  void ResetUser();
  void Clear();
  // The holder's user id (0: nobody).
  Cardinal UserID() const { return FUserID.load(); }
  // The local video and audio switches (checked: switched off here).
  void SetVideoChecked(bool Checked);
  void SetAudioChecked(bool Checked);
  // After the user list came: the buttons follow the own rights.
  void CheckButtons();
  // The receiver of the holder's stream: made with the first room login
  // answer; none until then.
  bool HasRecv() const { return false; }
  void SetRecvVolume(Integer Value);
  void SetRecvAudioEnabled(bool On);

  // The receiver's callbacks; the room window calls them with the own
  // camera's data while the own user holds this slot. Any thread.
  void OnVideoFrame(const void* Frame, Integer Size);
  void OnVideoData(const void* Buf, Integer Len);
  void OnAudioData(const void* Buf, Integer Len);

  // The packet hook: every room packet, after the window's own handlers.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  void Resize() override;

 private:
  [[maybe_unused]] IRoomInterface* FRoom;
  Integer FIndex = 0;
  std::atomic<Cardinal> FUserID{0};
};

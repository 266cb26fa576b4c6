// What the room window asks of a public microphone slot. The slot
// (TRoom3VclVideo) is built on the layouts' framework, whose headers cannot
// share a unit with the scene's; the room window, a scene window, reaches
// its slots through this class alone. The frame and data calls come from
// the codec's threads as well as the GUI thread; everything else is GUI
// thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "forms.h"
#include "types.h"

class IRoomInterface;
class TRoomPartLog;
class TRoom3NetMng;
struct TRoomTables;

// What a slot reads and sends through besides the room interface: the
// session's tables, the room connection, and the own-camera sender's level
// (shown while the own user holds the slot). All live as long as the slot.
struct TRoomVideoSlotEnv {
  const TRoomTables* Tables = nullptr;
  TRoom3NetMng* Net = nullptr;
  std::function<Word()> OwnAudioLevel;
};

class TRoomVideoSlot {
 public:
  static constexpr std::size_t kMicInfoSize = 14;

  virtual ~TRoomVideoSlot() = default;

  // The slot's control on the room window, and what was asked of it.
  virtual plat::Control& SlotControl() = 0;
  virtual TRoomPartLog& SlotCalls() = 0;

  // Loads the slot layout from the skin archive.
  virtual void LoadLayout(const UnicodeString& FileName) = 0;
  virtual void SetSlotName(const std::string& Name) = 0;
  virtual void SetIndex(Integer Index) = 0;
  virtual Integer Index() const = 0;
  // The room's audio/video server (IPv4, network byte order) and this
  // slot's port.
  virtual void SetServer(Cardinal IP, Word Port) = 0;
  virtual void SetMicInfo(std::span<const Byte, kMicInfoSize> Entry) = 0;
  virtual void StartRecv() = 0;
  virtual void SetUser(Cardinal UserID) = 0;
  // Nobody holds the microphone ("当前无人").
  virtual void ResetUser() = 0;
  virtual void Clear() = 0;
  // The holder's user id (0: nobody); any thread.
  virtual Cardinal UserID() const = 0;
  // The local video and audio switches (checked: switched off here).
  virtual void SetVideoChecked(bool Checked) = 0;
  virtual void SetAudioChecked(bool Checked) = 0;
  // After the user list came: the buttons follow the own rights.
  virtual void CheckButtons() = 0;
  // The receiver of the holder's stream exists.
  virtual bool HasRecv() const = 0;
  virtual void SetRecvVolume(Integer Value) = 0;
  virtual void SetRecvAudioEnabled(bool On) = 0;
  // The receiver's callbacks; the room window calls them with the own
  // camera's data while the own user holds this slot. Any thread.
  virtual void OnVideoFrame(const void* Frame, Integer Size) = 0;
  virtual void OnVideoData(const void* Buf, Integer Len) = 0;
  virtual void OnAudioData(const void* Buf, Integer Len) = 0;
  // The packet hook: every room packet, after the window's own handlers.
  virtual void DoPack(Cardinal Cmd, const Byte* Data, Integer Len) = 0;
};

// A new slot (TRoom3VclVideo) that reaches the room through Room.
std::unique_ptr<TRoomVideoSlot> MakeRoom3VclVideo(IRoomInterface* Room, TRoomVideoSlotEnv Env);

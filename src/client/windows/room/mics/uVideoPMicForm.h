// The video window of one private microphone the own user watches: the
// owner's picture (320x240, stretched to the window's size step), his name,
// his sound level, and buttons for size, sound, picture and closing. The
// window has a receiver of its own on the room's audio/video server.
//
// Threads: the codec calls OnVideoFrame on its own thread. It only copies
// the frame's pixels into the window's picture under the window's lock and
// asks the skin for a repaint (InvalidateThread); the GUI thread puts the
// picture into img_Video just before it paints, and paints only a visible
// window. Everything else runs on the GUI thread. The frame callback is
// cleared (which waits for a running call) before the receiver stops and
// is released.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "intf.h"
#include "types.h"
#include "umedl_Intf.h"
#include "uVideoPMicFormBase.h"

class IRoomInterface;
class TRoom3NetMng;
class TUserMng;
class TsTimer;

class TVideoPMicForm : public TVideoPMicFormBase {
 public:
  static constexpr Cardinal kLevelMs = 80;
  // Widths of the three size steps; the height is 3/4 of the width
  // (rounded) plus the title and button rows.
  static constexpr int kStepWidths[3] = {293, 530, 640};
  static constexpr int kTitleAndButtons = 44;
  static constexpr const char16_t* kBackPicture = u"oem\\VideoClose_B.PNG";

  // Makes the receiver (Init, the frame callback, volume 100) and the
  // level timer. Users: where names come from; Net: where 42003 goes.
  TVideoPMicForm(plat::Form* Owner, const TUserMng* Users, TRoom3NetMng* Net, Cardinal OwnUserID,
                 Integer AudioMode);
  ~TVideoPMicForm() override;

  void SetRoomIntf(IRoomInterface* Room) { FRoom = Room; }
  // The owner: the receiver's user id, the caption "<nickname>(<id>)".
  void SetUserID(Cardinal UserID);
  Cardinal UserID() const { return FUserID.load(); }
  // The owner's group picture (a full path) into Img_UserType and his
  // nickname as the title.
  void SetOwnerView(const UnicodeString& TypePicture, const UnicodeString& NickName);
  // Own id, server, port and the owner as remote user, then starts.
  void StartRecv(Cardinal ServerIP, Word Port);
  // Size steps 0..2.
  void SetSize(Integer Step);
  Integer SizeStep() const { return FStep; }
  static int WidthOf(Integer Step);
  static int HeightOf(Integer Step);

  // Set once the close button was used; the manager then frees the window.
  bool Closed() const { return FClosed.load(); }
  // Frames put into img_Video so far.
  Integer FramesDrawn() const { return FFramesDrawn.load(); }
  // The latest frame, top row first, 320x240 BGR (false before one).
  bool LatestFrame(std::vector<Byte>& Bgr) const;
  // One pass of the 80 ms level timer.
  void LevelTick();
  Imedl_Recv* Receiver() const { return FRecv.get(); }

  // The codec's frame callback (owner first).
  static void FrameCb(void* Owner, const TVideoFrame* Frame, Integer Size);
  void OnVideoFrame(const void* Frame, Integer Size);

 protected:
  void B_ZoomOutClick() override;
  void B_ZoomInClick() override;
  void B_CloseClick() override;
  void B_AudioClick() override;
  void B_VideoClick() override;

 private:
  // GUI thread, before a paint: the newest frame into img_Video.
  void DrawLatest();

  const TUserMng* FUsers;
  TRoom3NetMng* FNet;
  Cardinal FOwnUserID;
  IRoomInterface* FRoom = nullptr;
  std::atomic<Cardinal> FUserID{0};
  TIntf<Imedl_Recv> FRecv;
  std::unique_ptr<TsTimer> FLevelTimer;
  Integer FStep = 0;
  Integer FLevel = -1;
  std::atomic<bool> FClosed{false};
  std::atomic<bool> FVideoOff{false};
  std::atomic<Integer> FFramesDrawn{0};
  // The picture, top row first; guarded by FFrameCS.
  mutable std::mutex FFrameCS;
  std::vector<Byte> FFrame;
  bool FHasFrame = false;
  bool FNewFrame = false;
};

// The zoom window of a public microphone slot: the holder's picture
// enlarged in three steps (320, 530 or 640 wide, 4:3, plus 44 rows for the
// title and buttons), with his name and id as the title, red for a
// manager. The slot opens it 320 pixels left of itself; a press on the
// picture always drags it, a press on the skin drags it in the top 30 rows
// more than 100 pixels from both sides. Closing it tells the slot (message
// 1135, posted), which frees it.
//
// The picture is taken, on the GUI thread, from the slot's latest frame
// (copied under the slot's lock) at every tick of the window's own timer:
// the codec's threads never reach this window. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "uVideoZoomFormBase.h"

class TUserMng;

class TVideoZoomForm : public TVideoZoomFormBase {
 public:
  static constexpr std::uint32_t kFrameMs = 40;
  static constexpr int kLeftOfSlot = 320;
  static constexpr int kTitleAndButtons = 44;
  static constexpr int kSideSpare = 100;

  explicit TVideoZoomForm(plat::Form* Owner);
  ~TVideoZoomForm() override;

  // Where the names come from (the room's user list); may be null.
  void SetUsers(const TUserMng* Users) { FUsers = Users; }
  // The caption "<nickname>(<id>)", red for a manager; repaints.
  void SetUserID(Cardinal UserID);
  Cardinal UserID() const { return FUserID; }
  // Message 1135 to the owning slot (a post to the GUI loop).
  void SetOnClosed(std::function<void()> PostClosed) { FPostClosed = std::move(PostClosed); }
  // The slot's latest frame (320x240 BGR, top row first) and its video
  // switch: the window draws nothing while the switch is down.
  void SetFrameSource(std::function<bool(std::vector<Byte>&)> Latest, std::function<bool()> VideoOff);

  // Size steps 0..2.
  Integer Step() const { return FStep; }
  void SetStep(Integer Step);
  static int WidthOf(Integer Step);
  static int HeightOf(Integer Step);
  // Left edge 320 pixels left of the slot's screen position, top at its
  // top, moved as little as needed to stay on the screen.
  void PlaceBeside(int SlotScreenX, int SlotScreenY);

  void Close() override;
  // The picture control (black until the first frame).
  plat::ImageControl& Video() { return *FVideo; }
  // Frames drawn into the picture.
  Integer FramesDrawn() const { return FFramesDrawn; }
  // Pulls the slot's latest frame now (the timer does it every 40 ms).
  void DrawLatest();

 protected:
  void SkinMouseDown(plat::MouseButton b, int X, int Y) override;
  void B_ZoomOutClick() override;
  void B_ZoomInClick() override;
  void B_CloseClick() override;

 private:
  void PlaceVideo();

  const TUserMng* FUsers = nullptr;
  Cardinal FUserID = 0;
  Integer FStep = 1;
  std::unique_ptr<plat::ImageControl> FVideo;
  std::function<void()> FPostClosed;
  std::function<bool(std::vector<Byte>&)> FLatest;
  std::function<bool()> FVideoOff;
  std::vector<Byte> FFrame;
  std::uint64_t FTimer = 0;
  Integer FFramesDrawn = 0;
  bool FClosing = false;
};

// The lucky-gift popup: a small skinned window that shows the 500-times
// bonuses of lucky gifts as numbered pages. Each 41017 adds one page per
// 500-times bonus; the pages show one after another every kPageMs, a page
// of 500 times or more shakes the popup (twelve kShakeStepMs loop steps,
// never a blocking wait), B_Up and B_Down page back and forth, and the
// popup hides a few seconds after the last page. Its top band drags it
// within the room window.
//
// The room window's chat views are native views above everything drawn
// inside the room window, so the popup is a borderless window of its own,
// kept above the room window by the window system, that never takes the
// focus and has no task bar entry. It is placed in room-window coordinates
// and follows the room window when that moves.
//
// The room window makes it once, hidden at (0, 0), offers it every room
// packet and clears it on each reset. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "types.h"
#include "uRoomPart.h"
#include "uWinFormSkinMng.h"

class TsTimer;
class TsTimerEvent;
struct TRoomTables;

class TfrmWinForm : public TRoomPartForm {
 public:
  static constexpr Cardinal kCmdLucky = 41017;
  static constexpr Integer kLuckySize = 89;
  static constexpr Cardinal kPageMs = 3000;
  static constexpr Integer kBigMultiplier = 500;
  static constexpr Integer kMidMultiplier = 50;
  // Pages: at most this many from one broadcast, and in all.
  static constexpr Integer kMaxPagesPerBroadcast = 100;
  static constexpr std::size_t kMaxPages = 1000;
  // The shake: four moves a round, three rounds, kShakeStepMs apart.
  static constexpr int kShakeSteps = 12;
  static constexpr Cardinal kShakeStepMs = 20;
  static constexpr int kShakeOffset = 3;
  // After a page: the popup hides this long after the steps queued before.
  static constexpr Cardinal kHideMs = 4000;
  static constexpr int kIdleSteps = 10;
  static constexpr Cardinal kIdleStepMs = 100;
  // The drag band: the top kDragBand pixels, short of the last kDragRight.
  static constexpr int kDragBand = 30;
  static constexpr int kDragRight = 50;
  static constexpr int kRowGap = 2;
  static constexpr const char16_t* kMysteryName = u"神秘人";
  // The window's title (its skin's heading).
  static constexpr const char16_t* kCaption = u"幸运礼物中奖啦";

  // The room window's tables (Room must then be the room window).
  explicit TfrmWinForm(plat::Form& Room);
  // Throws ESkinError when the skin cannot be used.
  TfrmWinForm(plat::Form& Room, const TRoomTables& Tables);
  ~TfrmWinForm() override;

  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  void AddBonus(const Byte* Data, Integer Len);
  void Clear();
  // Puts the popup above the room window and its views.
  void BringToFront();

  void ShowNext();
  void NextPage();
  void PrevPage();
  void RenderPage(int Index);
  void Shake();

  int PageCount() const { return static_cast<int>(FPages.size()); }
  int PageIndex() const { return FIndex; }
  bool Shaking() const { return FShakeStep >= 0; }
  bool PageTimerEnabled() const;
  TWinFormSkinMng& Skin() { return *FSkin; }
  // The popup's own delayed steps (tests look at them).
  TsTimerEvent* EventMng() const;

  // Places the popup in room-window coordinates (the width and height are
  // its skin's). The room window's placing is kept as a call (see
  // uRoomPart.h); the popup's own moves (shaking, dragging) are not.
  void SetRoomBounds(int left, int top, int width, int height);
  // Where the popup stands in room-window coordinates.
  int RoomLeft() const { return FRoomLeft; }
  int RoomTop() const { return FRoomTop; }
  // Puts the popup on the screen where its room-window place is now (the
  // room window calls it when it moves).
  void FollowRoom();

 private:
  void Init();
  void ShakeStep();
  void DragStart(Single X, Single Y);
  void DragMove();

  std::unique_ptr<TWinFormSkinMng> FSkin;
  plat::Form& FRoom;
  const TRoomTables* FTables = nullptr;
  std::vector<std::array<Byte, kLuckySize>> FPages;
  int FIndex = -1;
  std::unique_ptr<TsTimer> FTimer;
  std::unique_ptr<TsTimer> FShakeTimer;
  int FShakeStep = -1;
  void Place(int left, int top);

  int FRoomLeft = 0, FRoomTop = 0;
  bool FDragging = false;
  int FDragX = 0, FDragY = 0, FDragLeft = 0, FDragTop = 0;
};

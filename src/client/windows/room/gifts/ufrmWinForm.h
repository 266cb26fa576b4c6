// The lucky-gift popup: a small skinned panel inside the room window (a
// control with its own scene, not a window) that shows the 500-times
// bonuses of lucky gifts as numbered pages. Each 41017 adds one page per
// 500-times bonus; the pages show one after another every kPageMs, a page
// of 500 times or more shakes the popup (twelve kShakeStepMs loop steps,
// never a blocking wait), B_Up and B_Down page back and forth, and the
// popup hides a few seconds after the last page. Its top band drags it
// within the room window.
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

class TfrmWinForm : public TRoomPanelPart {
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

  // The room window's tables (Parent must then be the room window).
  explicit TfrmWinForm(plat::Control& Parent);
  // Throws ESkinError when the skin cannot be used.
  TfrmWinForm(plat::Control& Parent, const TRoomTables& Tables);
  ~TfrmWinForm() override;

  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  void AddBonus(const Byte* Data, Integer Len);
  void Clear();
  // Puts the popup above the room window's other panels.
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

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  // The room window's placing is kept as a call (see uRoomPart.h); the
  // popup's own moves (its skin's size, shaking, dragging) are not.
  void SetBounds(int left, int top, int width, int height) override;

 private:
  void Init();
  void ShakeStep();
  void DragStart(Single X, Single Y);
  void DragMove();

  std::unique_ptr<TWinFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
  std::vector<std::array<Byte, kLuckySize>> FPages;
  int FIndex = -1;
  std::unique_ptr<TsTimer> FTimer;
  std::unique_ptr<TsTimer> FShakeTimer;
  int FShakeStep = -1;
  void MoveQuietly(int left, int top, int width, int height);

  bool FQuiet = false;
  bool FDragging = false;
  int FDragX = 0, FDragY = 0, FDragLeft = 0, FDragTop = 0;
};

// The treasure dig game: a full-screen scene where a shovel follows the
// pointer; a click digs (54001), a 3-second digging animation plays, and
// 3.2 s after the click the window shows the treasure the server found
// (54003) or a failure, then the again and exit buttons. Made once per
// room window by its application page, hidden when closed. GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "uQuillet_Intf.h"
#include "uRoomPart.h"
#include "uwbSkinMng.h"

class IRoomInterface;
struct TRoomTables;

class TfrmWbForm : public TRoomPartForm {
 public:
  static constexpr Cardinal kCmdBalance = 54002;
  static constexpr Integer kBalanceSize = 25;
  static constexpr Cardinal kCmdResult = 54003;
  static constexpr Integer kResultSize = 54;
  static constexpr std::size_t kNameMax = 20;  // the prize name's bytes
  // The application cursor that hides the pointer over the scene.
  static constexpr int kNoneCursor = 11;
  // After a click: the digging animation, the outcome; after the outcome:
  // the treasure or the failure, the buttons.
  static constexpr Cardinal kDigAniMs = 1, kOutcomeMs = 3200, kShowMs = 1, kButtonsMs = 1000;
  // The treasure's picture bobs: nine moves of 15 pixels, a second apart.
  static constexpr int kGiftMoves = 9, kGiftStep = 15;
  static constexpr Cardinal kGiftMoveMs = 1000;
  // The treasure's picture shows this long after its plate.
  static constexpr Cardinal kGiftShowMs = 300;
  // Where the shovel's tip lies in its picture, and how far the plates
  // keep from the screen's right and bottom edges.
  static constexpr int kTipX = 100, kEdgeRight = 20, kEdgeBottom = 60;

  // Throws ESkinError when the skin cannot be used.
  TfrmWbForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables);
  ~TfrmWbForm() override;

  // A fresh dig: the scene and the shovel back (following the pointer),
  // the last game's plates, buttons and pending actions gone.
  void Reset();
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // A press at the scene point (X, Y).
  void Dig(Single X, Single Y);
  // One tick of the shovel following the pointer.
  void FollowPointer();

  bool Digging() const { return FDigging; }
  bool ResultArrived() const { return FResultArrived; }
  const std::array<Byte, kResultSize>& Result() const { return FResult; }
  TwbSkinMng& Skin() { return *FSkin; }
  TsTimer& FollowTimer() { return FFollow; }
  // The sound hook (tests record it); the scene plays them otherwise.
  std::function<void(const Utf8String& File)> OnPlay;

  void KeyDown(int vk, unsigned mods) override;
  // Hiding stops the shovel following the pointer.
  void SetVisible(bool on) override;

 private:
  void PlaySound(const char16_t* Name);
  void Place(TvgVisualObject* o, int X, int Y, bool Corrected);
  void DigAnimation();
  void Outcome();
  void ShowTreasure();
  void ShowFailure();
  void ShowButtons();
  void MoveGift(int Move);

  IRoomInterface* FRoom;
  const TRoomTables& FTables;
  std::unique_ptr<TwbSkinMng> FSkin;
  TsTimer FFollow;
  bool FDigging = false;
  bool FResultArrived = false;
  std::array<Byte, kResultSize> FResult{};
  Single FGiftTop = 0;
};

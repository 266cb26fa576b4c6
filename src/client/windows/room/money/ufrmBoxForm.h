// The chest panel: the own treasure-chest count, the room's prize pool
// (digit pictures that roll to each new value) and the button that opens a
// chest. It follows the room login answer (30102), the chest counts
// (41002, 41012), the pool of each gift (41003) and the answers to
// openings, the own (44002) and others' (44003).
//
// Amounts from the wire that are not finite are neither stored, shown nor
// animated; each such case is logged once.
//
// The room window makes it once, visible, gives it its room interface and
// offers it every room packet. GUI thread only.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "types.h"
#include "uBoxFormSkinMng.h"
#include "uRoomPart.h"

class IRoomInterface;
struct TRoomTables;

class TfrmBoxForm : public TRoomPanelPart {
 public:
  static constexpr Cardinal kCmdLoginAnswer = 30102;
  static constexpr Integer kLoginAnswerSize = 1342;
  static constexpr Cardinal kCmdBoxCount = 41002;
  static constexpr Integer kBoxCountSize = 17;
  static constexpr Cardinal kCmdGift = 41003;
  static constexpr Integer kGiftSize = 93;
  static constexpr Cardinal kCmdBoxCount2 = 41012;
  static constexpr Integer kBoxCount2Size = 46;
  static constexpr Cardinal kCmdOpenAnswer = 44002;
  static constexpr Integer kOpenAnswerSize = 33;
  static constexpr Cardinal kCmdOpened = 44003;
  static constexpr Integer kOpenedSize = 55;
  static constexpr Single kRollSeconds = 1.0f;
  static constexpr Single kGiftRollSeconds = 0.2f;
  static constexpr const char16_t* kNoBox = u"您还没有宝箱";
  static constexpr const char16_t* kOpenFailed = u"打开宝箱失败!";
  static constexpr const char16_t* kOpenTemplate = u"box_OpenAns";

  // The room window's tables (Parent must then be the room window).
  explicit TfrmBoxForm(plat::Control& Parent);
  // Throws ESkinError when the skin cannot be used.
  TfrmBoxForm(plat::Control& Parent, const TRoomTables& Tables);
  ~TfrmBoxForm() override;

  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  void RefreshCount();
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  void B_OpenClick();

  TBoxFormSkinMng& Skin() { return *FSkin; }

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  void SetBounds(int left, int top, int width, int height) override;

 private:
  void Init();
  void SetCount(Cardinal Count);
  // Rolls the pool to Value over Seconds, from 0 or from where it stands.
  void RollTo(double Value, Single Seconds, bool FromZero);
  // False (and one log line for the case) when v is not finite.
  bool Finite(double v, const char* What);
  Cardinal OwnID() const;

  std::unique_ptr<TBoxFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
  IRoomInterface* FRoom = nullptr;
  std::set<std::string> FLogged;
  bool FQuiet = false;
};

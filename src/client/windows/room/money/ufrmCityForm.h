// The city panel: a banner beside the chest panel that shows the latest
// large gift of the city (41005, and the record in the room login answer)
// and scrolls it one pixel every 25 ms. The four labels keep their skin
// texts as templates; the elapsed time is frozen when the record is shown.
//
// The room window makes it once and offers it every room packet. GUI
// thread only.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "types.h"
#include "uCityFormSkinMng.h"
#include "uRoomPart.h"

class TsTimer;
struct TRoomTables;

class TfrmCityForm : public TRoomPanelPart {
 public:
  static constexpr Cardinal kCmdCity = 41005;
  static constexpr Integer kCitySize = 100;
  static constexpr Cardinal kCmdLoginAnswer = 30102;
  static constexpr Integer kLoginAnswerSize = 1342;
  static constexpr std::size_t kRecordSize = 88;
  static constexpr std::size_t kCityRecordAt = 12;
  static constexpr std::size_t kLoginRecordAt = 1253;
  static constexpr Cardinal kStepMs = 25;

  using TRecord = std::array<Byte, kRecordSize>;

  // The room window's tables (Parent must then be the room window).
  explicit TfrmCityForm(plat::Control& Parent);
  // Throws ESkinError when the skin cannot be used.
  TfrmCityForm(plat::Control& Parent, const TRoomTables& Tables);
  ~TfrmCityForm() override;

  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // Shows the stored record.
  void ShowRecord();
  // One step of the banner (the timer's handler).
  void Tick();

  const TRecord& Record() const { return FRecord; }
  TsTimer& Timer() { return *FTimer; }
  TCityFormSkinMng& Skin() { return *FSkin; }

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  void SetBounds(int left, int top, int width, int height) override;

 private:
  void Init();

  std::unique_ptr<TCityFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
  TRecord FRecord{};
  // The labels' skin texts.
  std::array<UnicodeString, 4> FTemplates;
  std::unique_ptr<TsTimer> FTimer;
  bool FQuiet = false;
};

/*
 * Keeps the latest city gift record and runs it as a banner. DoPack copies the record out of one
 * of two packets into FRecord, ShowRecord fills the label templates from it and starts the timer,
 * and Tick then moves the banner left and wraps it round. Init has to take the templates from the
 * loaded skin before a record is shown, since filling a label overwrites its placeholder.
 */
#include "ufrmCityForm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "clock.h"
#include "text.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uMoneyFormat.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"
#include "ufrmRoomForm.h"
#include "vg_brush.h"
#include "vg_objects.h"

namespace {

// Fields of the city record.
constexpr std::size_t kGiftAt = 0;
constexpr std::size_t kSenderAt = 4;
constexpr std::size_t kReceiverAt = 8;
constexpr std::size_t kSenderNickAt = 12;  // length byte and 30 bytes
// The sender's nick takes 31 bytes from 12, so this one starts at 43 and ends before 74.
constexpr std::size_t kReceiverNickAt = 43;
constexpr std::size_t kCountAt = 76;
// A double; its eight bytes end at 88, which is kRecordSize.
constexpr std::size_t kTimeAt = 80;
constexpr std::size_t kLoginResultAt = 1341;

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

UnicodeString Nick(std::span<const Byte> p, std::size_t at) {
  TShortStr<30> s;
  s.Read(p, at);
  return plat::FromUtf8(s.view());
}

// Lowers ASCII letters only, one unit for one unit, so a position found in a lowered copy is also
// right in the original text.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Every occurrence of What in Text, compared without regard to case.
UnicodeString ReplaceAll(const UnicodeString& Text, const UnicodeString& What, const UnicodeString& With) {
  // An empty What would be found at every position without from ever advancing, and the loop would
  // not end.
  if (What.empty()) return Text;
  UnicodeString lt = Text, lw = What;
  std::transform(lt.begin(), lt.end(), lt.begin(), Lower);
  std::transform(lw.begin(), lw.end(), lw.begin(), Lower);
  UnicodeString out;
  std::size_t from = 0;
  // Searches the lowered copy but cuts from Text: in "a{COUNT}b", {Count} is found at 1 and from
  // becomes 8. Inserted text is not searched again, so a nick that holds a placeholder stays as it
  // is.
  for (std::size_t at = lt.find(lw); at != UnicodeString::npos; at = lt.find(lw, from)) {
    out += Text.substr(from, at - from) + With;
    from = at + What.size();
  }
  return out + Text.substr(from);
}

}  // namespace

TfrmCityForm::TfrmCityForm(plat::Control& Parent) : TRoomPanelPart("TfrmCityForm", Parent, 0x00000000u) {
  // With any other parent FTables stays null and ShowRecord returns at once.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&Parent)) FTables = &room->Tables();
  Init();
}

TfrmCityForm::TfrmCityForm(plat::Control& Parent, const TRoomTables& Tables)
    : TRoomPanelPart("TfrmCityForm", Parent, 0x00000000u), FTables(&Tables) {
  Init();
}

void TfrmCityForm::Init() {
  FSkin = std::make_unique<TCityFormSkinMng>(nullptr);
  // While the skin loads, SetBounds goes straight to plat::Control and passes over TRoomPanelPart.
  FQuiet = true;
  FSkin->LoadCitySkin(*this);
  FQuiet = false;
  TCityFormSkinMng& s = *FSkin;
  const std::array<TvgText*, 4> labels = {s.L_sUserID, s.L_Count, s.L_dUserID, s.L_Time};
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i]) {
      FTemplates[i] = labels[i]->Text();
      labels[i]->SetTagString(plat::ToUtf8(FTemplates[i]));
    }
  FTimer = std::make_unique<TsTimer>();
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kStepMs);
  FTimer->SetOnTimer([this](TsTimer*) { Tick(); });
  if (s.R_bg) s.R_bg->SetVisible(false);
}

TfrmCityForm::~TfrmCityForm() {
  // The timer's handler reads FSkin, so the timer goes first.
  FTimer.reset();
  FSkin.reset();
}

void TfrmCityForm::PaintBackground(plat::Bitmap32&, int, int, const plat::Rect&) {}

void TfrmCityForm::SetBounds(int left, int top, int width, int height) {
  if (FQuiet) plat::Control::SetBounds(left, top, width, height);
  else TRoomPanelPart::SetBounds(left, top, width, height);
}

void TfrmCityForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  if (!Data) return;
  std::size_t at = 0;
  // The exact length is what keeps the copy below inside Data: 12 + 88 is 100, and 1253 + 88 is
  // 1341 of 1342.
  if (Cmd == kCmdCity && Len == kCitySize) at = kCityRecordAt;
  else if (Cmd == kCmdLoginAnswer && Len == kLoginAnswerSize) at = kLoginRecordAt;
  else return;
  std::memcpy(FRecord.data(), Data + at, kRecordSize);
  ShowRecord();
}

void TfrmCityForm::ShowRecord() {
  if (!FTables) return;
  const std::span<const Byte> r(FRecord);
  TGiftInfo gift;
  // The gift only has to exist in the table; for an unknown one the banner keeps its earlier
  // state, though FRecord already holds the new record.
  if (!FTables->Gifts.GetGift(dbconfig::GetU32(r, kGiftAt), gift)) return;
  TCityFormSkinMng& s = *FSkin;
  double when;
  std::memcpy(&when, FRecord.data() + kTimeAt, sizeof when);
  // A time that is not a date shows nothing; a gift from the future has
  // just happened.
  UnicodeString elapsed;
  if (moneyfmt::OnCalendar(when)) elapsed = v4Func.TimeTohhmmssStr(std::max(0.0, plat::Now() - when));
  const std::array<std::pair<TvgText*, UnicodeString>, 4> fills = {{
      {s.L_sUserID, ReplaceAll(FTemplates[0], u"{sNickNameID}",
                               Nick(r, kSenderNickAt) + u"(" + Dec(dbconfig::GetU32(r, kSenderAt)) + u")")},
      {s.L_Count, ReplaceAll(FTemplates[1], u"{Count}",
                             u"(" + Dec(static_cast<Integer>(dbconfig::GetU32(r, kCountAt))) + u")")},
      {s.L_dUserID, ReplaceAll(FTemplates[2], u"{dNickNameID}",
                               Nick(r, kReceiverNickAt) + u"(" + Dec(dbconfig::GetU32(r, kReceiverAt)) + u")")},
      {s.L_Time, ReplaceAll(FTemplates[3], u"{Time}", elapsed)},
  }};
  for (const auto& [label, text] : fills)
    if (label) label->SetText(text);
  // Measured after the texts are set. With L_Time at 300 and 80 wide the banner is 380 wide, and
  // Tick wraps it when Left reaches -380.
  if (s.R_bg && s.L_Time) s.R_bg->SetWidth(static_cast<Single>(s.L_Time->Left() + s.L_Time->Width2()));
  FTimer->SetEnabled(true);
  if (s.R_bg) s.R_bg->SetVisible(true);
}

void TfrmCityForm::Tick() {
  TCityFormSkinMng& s = *FSkin;
  if (s.R_bg) {
    s.R_bg->SetLeft(s.R_bg->Left() - 1);
    if (s.R_bg->Left() + s.R_bg->Width2() <= 0) s.R_bg->SetLeft(FSkin->Width() + 1);
  }
  // Set on each step, so a change of the major colour shows at the next one; the OR makes it
  // opaque.
  if (auto* r = dynamic_cast<TvgShape*>(s.Rectangle0); r && dm) r->Fill()->SetSolidColor(0xFF000000u | dm->MajorColor32);
}

/*
 * Keeps the displayed chest count and prize pool in step with the server's packets and sends the
 * request to open a chest. DoPack compares a packet's length with the exact size expected before
 * it reads a field; counts go to SetCount, while pools pass Finite and then RollTo, which animates
 * the digits. The room's tables supply the own id and store new counts and balances. Hints and
 * chat lines go through the room interface, which may be null.
 */
#include "ufrmBoxForm.h"

#include <cmath>
#include <cstring>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "vg_v4num.h"

namespace {

// Byte positions within the packets. The exact size tests in DoPack keep the reads in bounds: 1341
// is the last byte of a 1342-byte login answer, and the eight bytes at 85 end a 93-byte gift.
constexpr std::size_t kLoginCountAt = 99;
constexpr std::size_t kLoginPoolAt = 1245;
constexpr std::size_t kLoginResultAt = 1341;
constexpr std::size_t kCountAt = 12, kCountFlagAt = 16;      // 41002
constexpr std::size_t kCount2At = 41, kCount2FlagAt = 45;    // 41012
constexpr std::size_t kGiftPoolAt = 85;                      // 41003
constexpr std::size_t kAnsUserAt = 12, kAnsErrorAt = 16, kAnsMoneyAt = 17, kAnsBalanceAt = 21, kAnsCountAt = 25,
                      kAnsPoolAt = 29;                       // 44002
constexpr std::size_t kOpenedUserAt = 12, kOpenedPoolAt = 51;  // 44003

// Copied with memcpy because a position such as 1245 is not aligned for a double.
double F64(const Byte* p, std::size_t at) {
  double v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

// The answers to openings carry four-byte amounts: the money at 17 ends just before the balance at
// 21.
double F32(const Byte* p, std::size_t at) {
  float v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

}  // namespace

// Under a parent of another class FTables stays null. Counts and gift pools are still shown then,
// but OwnID gives 0, and B_OpenClick and the answers to openings do nothing.
TfrmBoxForm::TfrmBoxForm(plat::Control& Parent) : TRoomPanelPart("TfrmBoxForm", Parent, 0x00000000u) {
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&Parent)) FTables = &room->Tables();
  Init();
}

TfrmBoxForm::TfrmBoxForm(plat::Control& Parent, const TRoomTables& Tables)
    : TRoomPanelPart("TfrmBoxForm", Parent, 0x00000000u), FTables(&Tables) {
  Init();
}

void TfrmBoxForm::Init() {
  FSkin = std::make_unique<TBoxFormSkinMng>(nullptr);
  // While this is set, bounds given to the panel go straight to plat::Control and bypass
  // TRoomPanelPart::SetBounds.
  FQuiet = true;
  FSkin->LoadBoxSkin(*this);
  FQuiet = false;
  FSkin->B_Open->OnClick = [this](TvgObject*) { B_OpenClick(); };
}

// The skin was loaded onto this panel, so it is released first, while the other members and the
// base still exist.
TfrmBoxForm::~TfrmBoxForm() { FSkin.reset(); }

// Left empty so that the panel draws no background of its own.
void TfrmBoxForm::PaintBackground(plat::Bitmap32&, int, int, const plat::Rect&) {}

void TfrmBoxForm::SetBounds(int left, int top, int width, int height) {
  if (FQuiet) plat::Control::SetBounds(left, top, width, height);
  else TRoomPanelPart::SetBounds(left, top, width, height);
}

void TfrmBoxForm::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

Cardinal TfrmBoxForm::OwnID() const { return FTables ? FTables->Session.UserID : 0; }

void TfrmBoxForm::RefreshCount() {
  Note("RefreshCount");
  TRoomUserInfo me;
  // A user missing from the table leaves the shown count as it was.
  if (FTables && FTables->Users.GetUser(OwnID(), me)) SetCount(static_cast<Cardinal>(me.BoxCount));
}

void TfrmBoxForm::SetCount(Cardinal Count) {
  if (FSkin->L_BoxCount) FSkin->L_BoxCount->SetText(plat::U(std::to_string(Count)));
}

bool TfrmBoxForm::Finite(double v, const char* What) {
  if (std::isfinite(v)) return true;
  // The insert succeeds only the first time a text is seen, so each case needs its own What to get
  // its own log line.
  if (FLogged.insert(What).second) plat::LogLine(std::string("chest panel: ") + What + " is not a number, ignored");
  return false;
}

void TfrmBoxForm::RollTo(double Value, Single Seconds, bool FromZero) {
  TvgNum* n = FSkin->N_Money;
  if (!n) return;
  // An unchanged pool starts no new roll, except from zero, where the digits run up again even to
  // the same value.
  if (!FromZero && n->Value() == Value) return;
  // The roll before this one ends where it stands.
  n->DeleteChildren();
  if (FromZero) n->Animate2_Float("Value", 0, static_cast<Single>(Value), Seconds, 0);
  else n->Animate3_Float("Value", static_cast<Single>(Value), Seconds, 0);
}

void TfrmBoxForm::B_OpenClick() {
  if (!FTables) return;
  // The table's count decides, not the label's text. With no chest the user gets a hint and
  // nothing is sent.
  if (FTables->Users.GetBoxCount(OwnID()) > 0) {
    if (auto* room = dynamic_cast<TfrmRoomForm*>(Parent())) room->RoomNet().SendOpenBox();
  } else if (FRoom) {
    FRoom->AddHint(kNoBox);
  }
}

void TfrmBoxForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  if (!Data) return;
  // A negative Len would become a huge size in the cast, so it is raised to 0.
  const std::span<const Byte> p(Data, static_cast<std::size_t>(std::max(Len, 0)));
  switch (Cmd) {
    case kCmdLoginAnswer:
      if (Len != kLoginAnswerSize || Data[kLoginResultAt] != 0) return;
      SetCount(dbconfig::GetU32(p, kLoginCountAt));
      if (const double pool = F64(Data, kLoginPoolAt); Finite(pool, "the pool of the login answer"))
        RollTo(pool, kRollSeconds, true);
      break;
    case kCmdBoxCount:
      if (Len != kBoxCountSize || Data[kCountFlagAt] != 0) return;
      SetCount(dbconfig::GetU32(p, kCountAt));
      // Stored in the table as well, because B_OpenClick asks the table whether there is a chest.
      if (FTables) FTables->Users.SetBoxCount(OwnID(), static_cast<Integer>(dbconfig::GetU32(p, kCountAt)));
      break;
    case kCmdBoxCount2:
      if (Len != kBoxCount2Size || Data[kCount2FlagAt] != 0) return;
      SetCount(dbconfig::GetU32(p, kCount2At));
      break;
    case kCmdGift:
      if (Len != kGiftSize) return;
      if (const double pool = F64(Data, kGiftPoolAt); Finite(pool, "the pool of a gift"))
        RollTo(pool, kGiftRollSeconds, false);
      break;
    case kCmdOpenAnswer: {
      if (Len != kOpenAnswerSize || !FTables) return;
      if (Data[kAnsErrorAt] != 0) {
        if (FRoom) FRoom->AddHint(kOpenFailed);
        return;
      }
      const double money = F32(Data, kAnsMoneyAt);
      // An amount that is not finite costs only the chat line; the count, balance and pool below
      // are still handled, each amount with its own test.
      if (Finite(money, "the money of an opened chest") && FRoom) {
        UnicodeString html = FTables->Messages.GetMsg(kOpenTemplate);
        FRoom->AddPrivateHtml(FTables->Messages.Replace_Money(std::move(html), money));
      }
      SetCount(dbconfig::GetU32(p, kAnsCountAt));
      if (const double balance = F32(Data, kAnsBalanceAt); Finite(balance, "the balance of an opened chest"))
        FTables->Users.SetUserMoney(dbconfig::GetU32(p, kAnsUserAt), balance);
      // Called after SetUserMoney, so that the refresh can find the new balance in the table.
      if (FRoom) FRoom->RefreshMoney();
      if (const double pool = F32(Data, kAnsPoolAt); Finite(pool, "the pool of an opened chest"))
        RollTo(pool, kRollSeconds, false);
      break;
    }
    case kCmdOpened: {
      if (Len != kOpenedSize || !FTables) return;
      const Cardinal who = dbconfig::GetU32(p, kOpenedUserAt);
      // The own opening is skipped because its pool comes with 44002. Users not in the table are
      // ignored too.
      if (who == OwnID() || !FTables->Users.HasUser(who)) return;
      if (const double pool = F32(Data, kOpenedPoolAt); Finite(pool, "the pool of another's chest"))
        RollTo(pool, kRollSeconds, false);
      break;
    }
    default: break;
  }
}

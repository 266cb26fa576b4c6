/*
 * Shows the advanced room settings and sends them back as a complete record. LoadRoom fills the
 * controls from a record; B_OKClick checks the right again, lays the controls over a fresh copy of
 * the session's current record and sends that. Edit boxes and links may be absent from the skin
 * and are then skipped, while the check boxes and buttons are used untested and must exist. The
 * robot counts are shown to, and written by, only the user whose ID is configured.
 */
#include "ufrmRoomSetAdvForm.h"

#include <algorithm>

#include "dialogs.h"
#include "log.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "vg_buttons.h"

using namespace roomset;

namespace {

// Without a configuration, or when the value is no number from 0 to 0xFFFFFFFF, the result is 0,
// which the callers take as no administrator.
Cardinal ReadRobotAdmin(const TCommon& Session) {
  if (!Session.ConfigMng) return 0;
  const UnicodeString v =
      XmlFunc.PathGetAttAsString(Session.ConfigMng->SetXml(), TfrmRoomSetAdvForm::kRobotAdminKey, u"value");
  return static_cast<Cardinal>(ParseNumber(v, 0, 0xFFFFFFFFll).value_or(0));
}

}  // namespace

TfrmRoomSetAdvForm::TfrmRoomSetAdvForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net,
                                       const TRoomCmdMng& Rights)
    : FSession(Session), FNet(Net), FRights(Rights), FSkin(std::make_unique<TRoomSetAdvFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  FSkin->LoadAdvSkin(*this);
  TRoomSetAdvFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"房间管理");
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { B_CancelClick(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  if (s.L_Mng) s.L_Mng->OnClick = [this](TvgObject*) { L_MngClick(); };
  if (s.L_RoomMessage) s.L_RoomMessage->OnClick = [this](TvgObject*) { L_RoomMessageClick(); };
  // Read once and kept: B_OKClick compares the same value, so a later change of the configuration
  // has no effect on an open window.
  FRobotAdminID = ReadRobotAdmin(Session);
  // The test for 0 keeps a user ID of 0 from matching an unset administrator.
  const bool robots = FRobotAdminID != 0 && FRobotAdminID == Session.UserID;
  for (TvgVisualObject* o : {s.L_Robot, s.L_Robot_RegUserCount, s.E_Robot_RegUserCount, s.L_Robot_VipUserCount,
                             s.E_Robot_VipUserCount})
    if (o) o->SetVisible(robots);
  CentreOnScreen(*this);
}

TfrmRoomSetAdvForm::~TfrmRoomSetAdvForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

// The box is looked up by Name and Obj only tells whether the skin has it, so the two must belong
// together.
UnicodeString TfrmRoomSetAdvForm::EditText(TvgVisualObject* Obj, const char* Name) {
  return Obj ? FSkin->Edit(Name).Text() : UnicodeString();
}

void TfrmRoomSetAdvForm::SetEditText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Text) {
  if (Obj) FSkin->Edit(Name).SetText(Text);
}

// Room must point to at least kRecordSize (1095) bytes; no length is passed or checked. The
// controls get their values from a local copy, so the window keeps no reference to Room.
void TfrmRoomSetAdvForm::LoadRoom(const Byte* Room) {
  TRecord r{};
  std::copy_n(Room, r.size(), r.begin());
  TRoomSetAdvFormSkinMng& s = *FSkin;
  SetEditText(s.E_RoomName, "E_RoomName", GetUtf8(r, kRoomName));
  SetEditText(s.E_MaxUserCount, "E_MaxUserCount", Dec(GetI32(r, kMaxUserCountAt)));
  SetEditText(s.E_Url_Pub, "E_Url_Pub", GetAnsi(r, kUrlPub));
  SetEditText(s.E_Url_Private, "E_Url_Private", GetAnsi(r, kUrlPrivate));
  SetEditText(s.E_Url_RoomLogo, "E_Url_RoomLogo", GetAnsi(r, kUrlRoomLogo));
  // Any value but 0 ticks the box; B_OKClick writes back 0 or 1.
  s.C_DisablePubChat->SetIsChecked(r[kDisablePubChatAt] != 0);
  s.C_DisablePrivateChat->SetIsChecked(r[kDisablePrivateChatAt] != 0);
  s.C_DisableFlower->SetIsChecked(r[kDisableFlowerAt] != 0);
  s.C_DisableMic->SetIsChecked(r[kDisableMicAt] != 0);
  s.C_DisableGuest->SetIsChecked(r[kDisableGuestAt] != 0);
  s.C_DisableXiaolaba->SetIsChecked(r[kDisableXiaolabaAt] != 0);
  // Filled even when the boxes are hidden, which does no harm because B_OKClick skips them for
  // other users.
  SetEditText(s.E_Robot_RegUserCount, "E_Robot_RegUserCount", Dec(GetU16(r, kRobotRegUserCountAt)));
  SetEditText(s.E_Robot_VipUserCount, "E_Robot_VipUserCount", Dec(GetU16(r, kRobotVipUserCountAt)));
}

void TfrmRoomSetAdvForm::B_OKClick() {
  // The window is not modal: the right may have been taken meanwhile.
  if (!FRights.CanDo(kRight)) {
    plat::LogLine("room settings: right 5 no longer held, nothing sent");
    plat::Dialogs().ShowMessage({u"提示", u"您没有房间设置权限", plat::MessageIcon::Warning});
    // Closing here drops what was typed; the record is not touched.
    Close();
    return;
  }
  TRoomSetAdvFormSkinMng& s = *FSkin;
  // Only this window's fields change: the rest stays as the room has it
  // now (another manager may have changed it since the window opened).
  TRecord r{};
  // Fields without a control here, such as the password and the welcome text, are sent back with
  // the values copied now.
  std::copy_n(FSession.CurRoom.begin(), r.size(), r.begin());
  // The name field has room for 60 bytes of UTF-8: of 21 characters of three bytes each, 20 are
  // stored.
  if (s.E_RoomName) PutUtf8(r, kRoomName, EditText(s.E_RoomName, "E_RoomName"));
  if (s.E_MaxUserCount) {
    // An empty box, a text such as "abc" or a number beyond 32 bits becomes kDefaultMaxUserCount.
    // A negative number within the range is stored as typed.
    const auto n = ParseNumber(EditText(s.E_MaxUserCount, "E_MaxUserCount"), INT32_MIN, INT32_MAX);
    PutI32(r, kMaxUserCountAt, static_cast<std::int32_t>(n.value_or(kDefaultMaxUserCount)));
  }
  if (s.E_Url_Pub) PutAnsi(r, kUrlPub, EditText(s.E_Url_Pub, "E_Url_Pub"));
  if (s.E_Url_Private) PutAnsi(r, kUrlPrivate, EditText(s.E_Url_Private, "E_Url_Private"));
  if (s.E_Url_RoomLogo) PutAnsi(r, kUrlRoomLogo, EditText(s.E_Url_RoomLogo, "E_Url_RoomLogo"));
  r[kDisablePubChatAt] = s.C_DisablePubChat->IsChecked();
  r[kDisablePrivateChatAt] = s.C_DisablePrivateChat->IsChecked();
  r[kDisableFlowerAt] = s.C_DisableFlower->IsChecked();
  r[kDisableMicAt] = s.C_DisableMic->IsChecked();
  r[kDisableGuestAt] = s.C_DisableGuest->IsChecked();
  r[kDisableXiaolabaAt] = s.C_DisableXiaolaba->IsChecked();
  // The robot counts are the administrator's only: for anybody else the
  // boxes are hidden and the room's counts stay.
  if (FRobotAdminID != 0 && FRobotAdminID == FSession.UserID) {
    // A count outside 0 to 65535 is stored as 0, not wrapped or limited: 70000 gives 0, neither
    // 4464 nor 65535.
    if (s.E_Robot_RegUserCount)
      PutU16(r, kRobotRegUserCountAt,
             static_cast<Word>(ParseNumber(EditText(s.E_Robot_RegUserCount, "E_Robot_RegUserCount"), 0, 0xFFFF).value_or(0)));
    if (s.E_Robot_VipUserCount)
      PutU16(r, kRobotVipUserCountAt,
             static_cast<Word>(ParseNumber(EditText(s.E_Robot_VipUserCount, "E_Robot_VipUserCount"), 0, 0xFFFF).value_or(0)));
  }
  // Sends the whole record, changed or not, and closes without waiting for an answer.
  FNet.SendRoomSet(r);
  Close();
}

// The user ID, the digest and a fixed ctype are appended as a query, so RoomMng must be an address
// without a query of its own.
void TfrmRoomSetAdvForm::L_MngClick() {
  // The address carries the password digest: it is never logged.
  const UnicodeString url = FSession.CurLine.RoomMng + u"?uid=" + Dec(FSession.UserID) + u"&pas=" +
                            v4Func.Md5(FSession.UserPass) + u"&ctype=center";
  if (plat::OpenDocument(url) != plat::OpenResult::Opened) plat::LogLine("room settings: the management page did not open");
}

// The opener of this window sets the handler. The settings stay open and unsaved beside the
// broadcasts window, as nothing here sends or closes.
void TfrmRoomSetAdvForm::L_RoomMessageClick() {
  if (OnOpenTimerMessages)
    OnOpenTimerMessages();
  else
    plat::LogLine("room settings: no timed broadcasts window to open");
}

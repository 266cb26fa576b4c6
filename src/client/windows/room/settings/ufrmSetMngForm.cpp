/*
 * Shows the room's managers and blacklist and sends the commands that change them. DoPack takes
 * the server's answer and has Fill replace both lists whole. The buttons get a user id either from
 * an edit box or, through SelectedId, from the selected row's text, with 0 standing for no usable
 * id. Commands go out through SendCmd, which checks the right again each time because the window
 * outlives a single use. The lists are not edited locally, so a change shows once another answer
 * arrives.
 */
#include "ufrmSetMngForm.h"

#include <algorithm>
#include <string>

#include "dialogs.h"
#include "log.h"
#include "stdctls.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uRoom3NetMng.h"
#include "uRoomSetRecord.h"
#include "vg_buttons.h"
#include "vg_vclhosts.h"

using roomset::Dec;
using roomset::ParseNumber;

namespace {

// The answer: the manager count at 12 and its entries from 16, the
// blacklist count at 1624 and its entries from 1628; each entry is the
// acting user's id, then the listed user's id.
constexpr std::size_t kMngCountAt = 12, kMngAt = 16, kBlackCountAt = 1624, kBlackAt = 1628, kEntrySize = 8;

// Low byte first, read byte by byte so that the address needs no alignment: 10 27 00 00 (hex)
// gives 10000.
Cardinal U32(const Byte* p) {
  return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24;
}

void Fill(TvgListView4* List, const Byte* Data, std::size_t CountAt, std::size_t At) {
  if (!List || !List->Obj()) return;
  // The clamp keeps the reads inside the answer: 201 entries of 8 bytes from 16 end at 1624, where
  // the blacklist count starts, and from 1628 they end at 3236, the full size.
  const Cardinal n = std::min(U32(Data + CountAt), TfrmSetMngForm::kMaxEntries);
  std::vector<plat::NativeListView::Item> rows;
  rows.reserve(n);
  for (Cardinal i = 0; i < n; ++i) {
    const Byte* e = Data + At + kEntrySize * i;
    // The packet has the acting user first, but the columns show the listed user first; SelectedId
    // relies on that order.
    rows.push_back({Dec(i), {Dec(U32(e + 4)), Dec(U32(e))}});
  }
  plat::NativeListView& l = *List->Obj();
  l.SetItems(std::move(rows));
}

// The listed id of the selected row; 0 without a selection.
Cardinal SelectedId(TvgListView4* List) {
  if (!List || !List->Obj()) return 0;
  const plat::NativeListView& l = *List->Obj();
  const int i = l.ItemIndex();
  if (i < 0 || l.Items(i).SubItems.empty()) return 0;
  // The id is read back from the cell's text. The lower bound of 1 keeps 0 free to mean that
  // nothing usable is selected.
  return static_cast<Cardinal>(ParseNumber(l.Items(i).SubItems[0], 1, 0xFFFFFFFFll).value_or(0));
}

}  // namespace

TfrmSetMngForm::TfrmSetMngForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights)
    : FSession(Session), FNet(Net), FRights(Rights), FSkin(std::make_unique<TRoomSetMngFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  FSkin->LoadMngSkin(*this);
  TRoomSetMngFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"设置管理员");
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_MngAdd->OnClick = [this](TvgObject*) { B_MngAddClick(); };
  s.B_MngDel->OnClick = [this](TvgObject*) { B_MngDelClick(); };
  s.B_BlackAdd->OnClick = [this](TvgObject*) { B_BlackAddClick(); };
  s.B_BlackDel->OnClick = [this](TvgObject*) { B_BlackDelClick(); };
  // The hosted lists are made at the skin's first layout.
  if (s.List_Mng->Obj()) s.List_Mng->Obj()->SetColumns({{u"序号", 32}, {u"管理员ID", 130}, {u"操作ID", 130}});
  if (s.List_Black->Obj()) s.List_Black->Obj()->SetColumns({{u"序号", 33}, {u"黑名单ID", 77}, {u"操作ID", 77}});
  CentreOnScreen(*this);
}

TfrmSetMngForm::~TfrmSetMngForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmSetMngForm::DoPack(Cardinal Command, const Byte* Data, Integer Len) {
  if (Command != kCmdMngList) return;
  // Fill reads at fixed offsets without a length of its own, so only the exact size may pass.
  if (Len != kMngListSize || !Data) {
    plat::LogLine("managers list: answer of " + std::to_string(Len) + " bytes ignored");
    return;
  }
  // Counts above what the answer holds read as the entries it has.
  Fill(FSkin->List_Mng, Data, kMngCountAt, kMngAt);
  Fill(FSkin->List_Black, Data, kBlackCountAt, kBlackAt);
}

void TfrmSetMngForm::Hint(const UnicodeString& Text) {
  plat::Dialogs().ShowMessage({u"提示", Text, plat::MessageIcon::Information});
}

bool TfrmSetMngForm::SendCmd(Byte Code, Cardinal UserID) {
  if (!FRights.CanDo(kRight)) {
    plat::LogLine("managers list: right 5 no longer held, command " + std::to_string(Code) + " not sent");
    Hint(u"您没有房间设置权限");
    return false;
  }
  FNet.SendRoomCmd(Code, UserID, 0, 0);
  return true;
}

void TfrmSetMngForm::B_MngAddClick() {
  // An empty box, text that is no number and a number outside 1 to 4294967295 all end as 0 and
  // bring up the hint.
  const Cardinal id = FSkin->E_Mng ? static_cast<Cardinal>(ParseNumber(FSkin->Edit("E_Mng").Text(), 1, 0xFFFFFFFFll).value_or(0)) : 0;
  if (id == 0) {
    Hint(u"请您输入正确的管理员ID");
    return;
  }
  const UnicodeString q = u"你确定要添加ID" + Dec(id) + u"为管理员";
  if (!plat::Dialogs().AskYesNo({u"提示", q})) return;
  SendCmd(kCodeMngAdd, id);
}

void TfrmSetMngForm::B_MngDelClick() {
  const Cardinal id = SelectedId(FSkin->List_Mng);
  if (id == 0) {
    Hint(u"请选择您想删除的管理员ID");
    return;
  }
  // The row stays in the list until the next answer 50002 refills it.
  SendCmd(kCodeMngDel, id);
}

void TfrmSetMngForm::B_BlackAddClick() {
  const Cardinal id =
      FSkin->E_Black ? static_cast<Cardinal>(ParseNumber(FSkin->Edit("E_Black").Text(), 1, 0xFFFFFFFFll).value_or(0)) : 0;
  if (id == 0) {
    Hint(u"请您输入正确的黑名单ID");
    return;
  }
  SendCmd(kCodeBlackAdd, id);
}

void TfrmSetMngForm::B_BlackDelClick() {
  const Cardinal id = SelectedId(FSkin->List_Black);
  if (id == 0) {
    Hint(u"请选择您想删除的黑名单ID");
    return;
  }
  SendCmd(kCodeBlackDel, id);
}

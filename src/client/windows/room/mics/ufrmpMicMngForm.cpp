/*
 * Shows two lists of user ids, friends and connected viewers, and sends the requests that fill or
 * change them. A tab's click sends its request and switches the page at once; the answer comes
 * later through DoPack, which parses it with ReadIds and replaces the rows in Fill. Each row
 * carries its id as text and as item object, and the buttons act on the object of the selected
 * row.
 */
#include "ufrmpMicMngForm.h"

#include <algorithm>
#include <string>

#include "log.h"
#include "text.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uRoom3NetMng.h"
#include "upMicMngFormSkinMng.h"
#include "vg_buttons.h"
#include "vg_listbox.h"
#include "window.h"

namespace {

// Builds the value byte by byte, low byte first, so it works at unaligned positions such as 18:
// the bytes 01 02 00 00 give 513.
Cardinal U32(const Byte* p) {
  return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24;
}

}  // namespace

TfrmpMicMngForm::TfrmpMicMngForm(plat::Form* Owner, IRoomInterface* Room, TRoom3NetMng* Net,
                                 const TRoomCmdMng& Rights)
    : FRoom(Room), FNet(Net), FRights(Rights), FSkin(std::make_unique<TpMicMngFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin->LoadPMicSkin(*this);
  TpMicMngFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"私麦管理");
  s.List_Friend->SetItemHeight(kRowHeight);
  s.List_Connect->SetItemHeight(kRowHeight);
  s.Tab_Friend->SetStaysPressed(true);
  s.Tab_Connect->SetStaysPressed(true);
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Ref->OnClick = [this](TvgObject*) { B_RefClick(); };
  s.B_DisConnect->OnClick = [this](TvgObject*) { B_DisConnectClick(); };
  s.B_Del->OnClick = [this](TvgObject*) { B_DelClick(); };
  s.Tab_Friend->OnClick = [this](TvgObject*) { Tab_FriendClick(); };
  s.Tab_Connect->OnClick = [this](TvgObject*) { Tab_ConnectClick(); };
  CentreOnScreen(*this);
  // The friend list is asked for once, as its tab's click does.
  s.Tab_Friend->Click();
}

TfrmpMicMngForm::~TfrmpMicMngForm() {
  // Has to run while bg still exists, so before the skin is released.
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

std::vector<Cardinal> TfrmpMicMngForm::ReadIds(const Byte* Data, Integer Len) {
  std::vector<Cardinal> ids;
  // Past this test Len is at least 18, so both count bytes can be read and Len - kListIdsAt cannot
  // be negative when it is cast to unsigned.
  if (!Data || Len < kListIdsAt) return ids;
  // In a 30-byte packet there is room for (30 - 18) / 4 = 3 ids, so a count of 5 is cut to 3.
  const Cardinal count = Cardinal(Data[kListCountAt]) | Cardinal(Data[kListCountAt + 1]) << 8;
  // A count beyond the packet reads the ids it holds.
  const Cardinal n = std::min<Cardinal>(count, static_cast<Cardinal>((Len - kListIdsAt) / 4));
  if (n < count)
    plat::LogLine("private microphone list: count " + std::to_string(count) + " cut to " + std::to_string(n));
  ids.reserve(n);
  for (Cardinal i = 0; i < n; ++i) ids.push_back(U32(Data + kListIdsAt + 4 * i));
  return ids;
}

void TfrmpMicMngForm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  if (Cmd != kCmdFriendList && Cmd != kCmdConnectList) return;
  // Shorter than the count's end: dropped, the list stays as it was.
  if (!Data || Len < kListIdsAt) {
    plat::LogLine("private microphone list: " + std::to_string(Cmd) + " of " + std::to_string(Len) + " bytes dropped");
    return;
  }
  if (Cmd == kCmdFriendList) {
    Fill(FSkin->List_Friend, ReadIds(Data, Len));
  } else if (Cmd == kCmdConnectList) {
    std::vector<Cardinal> ids = ReadIds(Data, Len);
    // Filtered before Fill, so a hidden viewer gets no row that B_DisConnect could act on.
    std::erase_if(ids, [this](Cardinal id) { return FRights.UserCanDo(id, kRightHidden); });
    Fill(FSkin->List_Connect, ids);
  }
}

// Replaces all rows in the order of Ids; an empty vector leaves an empty list, and a repeated id
// gets a row each time.
void TfrmpMicMngForm::Fill(TvgListBox* List, const std::vector<Cardinal>& Ids) {
  List->BeginUpdate();
  List->Clear();
  for (Cardinal id : Ids) List->Add(plat::FromUtf8(std::to_string(id)), id);
  List->EndUpdate();
  List->Repaint();
}

// Switches tabs, lists and buttons together so that they cannot disagree. It sends nothing; the
// callers ask the server themselves.
void TfrmpMicMngForm::ShowTab(bool Connect) {
  TpMicMngFormSkinMng& s = *FSkin;
  s.Tab_Connect->SetIsPressed(Connect);
  s.Tab_Friend->SetIsPressed(!Connect);
  s.List_Connect->SetVisible(Connect);
  s.List_Friend->SetVisible(!Connect);
  s.B_DisConnect->SetVisible(Connect);
  s.B_Ref->SetVisible(Connect);
  s.B_Del->SetVisible(!Connect);
}

// The pressed state that ShowTab sets is the only record of the active page.
bool TfrmpMicMngForm::ConnectTabActive() const { return FSkin->Tab_Connect->IsPressed(); }

// Until the answer arrives the page shows the rows of the previous one. Without a network client
// only the page changes.
void TfrmpMicMngForm::ShowConnectList() {
  if (FNet) FNet->SendGetPMicConnectList();
  ShowTab(true);
}

void TfrmpMicMngForm::B_RefClick() {
  if (FNet) FNet->SendGetPMicConnectList();
}

// 0 means that nothing usable is selected, so both button handlers stop on it.
Cardinal TfrmpMicMngForm::SelectedId(TvgListBox* List) {
  Int64 id = 0;
  if (!List || List->ItemIndex() < 0 || !List->GetItemObject(List->ItemIndex(), id)) return 0;
  return static_cast<Cardinal>(id);
}

void TfrmpMicMngForm::B_DisConnectClick() {
  const Cardinal id = SelectedId(FSkin->List_Connect);
  if (id == 0) return;
  // The row is not removed here: ShowConnectList asks for the list again, and its answer replaces
  // the rows.
  if (FNet) FNet->SendPMicDisconnect(id);
  ShowConnectList();
}

void TfrmpMicMngForm::B_DelClick() {
  TvgListBox* l = FSkin->List_Friend;
  const Cardinal id = SelectedId(l);
  if (id == 0) return;
  // No new list is requested after this command, so the row is deleted locally. The next friend
  // list answer replaces the rows anyway.
  if (FNet) FNet->SendRoomCmd(kCmdDelFriend, id, 0, 0);
  l->Delete(l->ItemIndex());
  l->Repaint();
}

void TfrmpMicMngForm::Tab_FriendClick() {
  if (FNet) FNet->SendGetPMicFriendList();
  ShowTab(false);
}

void TfrmpMicMngForm::Tab_ConnectClick() { ShowConnectList(); }

// Rows without an item object are skipped, so the result can be shorter than Count().
std::vector<Cardinal> TfrmpMicMngForm::Ids(TvgListBox* List) {
  std::vector<Cardinal> r;
  for (int i = 0; i < List->Count(); ++i) {
    Int64 id = 0;
    if (List->GetItemObject(i, id)) r.push_back(static_cast<Cardinal>(id));
  }
  return r;
}

std::vector<Cardinal> TfrmpMicMngForm::FriendIds() const { return Ids(FSkin->List_Friend); }
std::vector<Cardinal> TfrmpMicMngForm::ConnectIds() const { return Ids(FSkin->List_Connect); }

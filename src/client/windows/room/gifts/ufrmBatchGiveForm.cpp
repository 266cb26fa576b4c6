/*
 * Gathers receivers through filters and sends one gift to all of them in a single request.
 * Choosing a group refills the gift list, and a change of gift, count or filter runs Recalc, which
 * rebuilds FUsers and the totals shown. Send uses the FUsers left by the last Recalc, so code that
 * alters the filters has to call it. A successful send closes the window, and Close reports
 * through OnClosed so that the owner can release the form.
 */
#include "ufrmBatchGiveForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomGuard.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "vg_buttons.h"
#include "vg_listbox.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "window.h"

namespace {

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

// A number as general decimal text: no exponent for everyday sizes, no
// trailing zeros, never depending on the locale.
UnicodeString General(double v) {
  char buf[64];
  // Fifteen significant digits hide binary rounding: 0.1 * 3 shows as 0.3 and not as
  // 0.30000000000000004.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return plat::U(std::string(buf, r.ptr));
}

// The typed count: 1 when the text is not a number.
Int64 TypedCount(const UnicodeString& Text) {
  const std::string s = plat::ToUtf8(Text);
  Int64 v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Nothing is trimmed here, so " 5", "+5" and an empty text all count as 1. A readable number is
  // returned unchanged, so 0 or -3 reaches the range check in Send.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 1;
  return v;
}

template <class F>
void Safely(const char* Name, F&& Work) {
  roomguard::Run("batch giving", Name, std::forward<F>(Work));
}

}  // namespace

TfrmBatchGiveForm::TfrmBatchGiveForm(plat::Form* Owner, const TRoomTables& Tables, TRoom3NetMng* Net)
    : FTables(Tables), FNet(Net) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TBatchGiveFormSkinMng>(nullptr);
  FSkin->LoadBatchGiveSkin(*this);
  TBatchGiveFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"群刷礼物");
  FGroup = &s.Combo("C_Group", false);
  FGift = &s.Combo("C_Gift", false);
  FCount = &s.Combo("C_Count", true);
  FGroup->OnChange = [this] { Safely("C_Group", [&] { FillGifts(); }); };
  FGift->OnChange = [this] { Safely("C_Gift", [&] { Recalc(); }); };
  FCount->OnChange = [this] { Safely("C_Count", [&] { Recalc(); }); };
  for (TvgCheckBox* c : {s.C_Singer, s.C_Mng, s.C_Vip})
    c->OnClick = [this](TvgObject*) { Safely("filter", [&] { Recalc(); }); };
  s.C_All->OnClick = [this](TvgObject*) { Safely("C_All", [&] { AllClick(); }); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  s.B_Send->OnClick = [this](TvgObject*) { Safely("B_Send", [&] { Send(); }); };
  // The room's user groups, in table order.
  if (TvgListBox* list = s.List_UserType) {
    const auto& t = FTables.Groups.Table();
    const std::size_t n = std::min<std::size_t>(t.Count(), t.Slots().size());
    for (std::size_t i = 0; i < n; ++i) {
      const TUserGroupInfo& g = t.Slots()[i];
      // The group ID goes in as the item's object; CollectUsers reads it back for the ticked
      // items.
      list->Add(plat::FromUtf8(plat::RepairUtf8(g.Name.view())), g.Id);
    }
    list->OnChangeCheck = [this](TvgObject*) { Safely("List_UserType", [&] { Recalc(); }); };
  }
  // The six gift groups.
  if (Common && Common->ConfigMng)
    for (int g = 0; g < 6; ++g) FGroup->Add(Common->ConfigMng->GiftGroupName[static_cast<std::size_t>(g)], g);
  // Presets with count 0 are left out; the ones after them still count.
  if (Common && Common->ConfigMng)
    for (int k = 0; k < kPresetCount && k < static_cast<int>(Common->ConfigMng->GiftBatchGiveCount.size()); ++k) {
      const Integer n = Common->ConfigMng->GiftBatchGiveCount[static_cast<std::size_t>(k)].Count;
      // Count() parses the box's text and not the item value, so the text has to be the bare
      // number.
      if (n > 0) FCount->Add(Dec(n), n);
    }
  if (FCount->Count() > 0) FCount->SetItemIndex(0);
  if (FGroup->Count() > 0) FGroup->SetItemIndex(0);
  // Called directly, so that the first group's gifts and totals appear whether or not SetItemIndex
  // raises OnChange.
  FillGifts();
  CentreOnScreen(*this);
}

TfrmBatchGiveForm::~TfrmBatchGiveForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmBatchGiveForm::Close() {
  plat::Form::Close();
  if (FClosed) return;
  // Set before the callback, so that a second Close, even from inside it, does not report again.
  FClosed = true;
  if (OnClosed) OnClosed();
}

void TfrmBatchGiveForm::FillGifts() {
  const int sel = FGroup->ItemIndex();
  // The item's object is the group number; with no valid selection group 0 is used.
  const std::intptr_t group = sel >= 0 && sel < FGroup->Count() ? FGroup->Object(sel) : 0;
  FGift->Clear();
  const auto& t = FTables.Gifts.Table();
  const std::size_t n = std::min<std::size_t>(t.Count(), t.Slots().size());
  for (std::size_t i = 0; i < n; ++i) {
    const TGiftInfo& g = t.Slots()[i];
    // An empty slot is no gift.
    if (g.GroupIndex != group || g.Id == 0) continue;
    FGift->Add(plat::FromUtf8(plat::RepairUtf8(g.Name.view())), g.Id);
  }
  if (FGift->Count() > 0) {
    FGift->SetItemIndex(0);
    Recalc();
  }
}

void TfrmBatchGiveForm::CollectUsers() {
  FUsers.clear();
  TBatchGiveFormSkinMng& s = *FSkin;
  const TUserMng& users = FTables.Users;
  const Cardinal me = FTables.Session.UserID;
  std::vector<Int64> groups;
  if (TvgListBox* list = s.List_UserType)
    for (int i = 0; i < list->Count(); ++i) {
      Int64 id = 0;
      if (list->IsChecked(i) && list->GetItemObject(i, id)) groups.push_back(id);
    }
  // The table hands each user once, and a user's conditions are tried one
  // after another: a user already taken is the last one taken.
  auto add = [&](Cardinal id) {
    // The own user is never a receiver, whichever filter matches.
    if (id == me || (!FUsers.empty() && FUsers.back() == id)) return;
    FUsers.push_back(id);
  };
  for (Cardinal id : users.UserIDs()) {
    TRoomUserInfo u;
    // Users whose Mystery is not 0 are left out before the filters are tried, so C_All does not
    // take them in either.
    if (id == 0 || !users.GetUser(id, u) || u.Mystery != 0) continue;
    if (s.C_All->IsChecked()) add(id);
    if (s.C_Singer->IsChecked() && (u.UserType == kSingerType || u.RoomRole == kSingerType)) add(id);
    if (s.C_Mng->IsChecked() && users.IsMng(id)) add(id);
    if (s.C_Vip->IsChecked() && users.IsMember(id)) add(id);
    // A ticked group matches the UserType, or the RoomRole if that lies above kGroupRoleAbove. A
    // lower role with the same number as a group therefore does not match through the role.
    for (Int64 d : groups)
      if (u.UserType == d || (u.RoomRole == d && u.RoomRole > kGroupRoleAbove)) add(id);
  }
}

Integer TfrmBatchGiveForm::GiftID() const {
  // Without a valid selection the result is 0, which Recalc and Send treat as no gift.
  const int sel = FGift->ItemIndex();
  return sel >= 0 && sel < FGift->Count() ? static_cast<Integer>(FGift->Object(sel)) : 0;
}

Int64 TfrmBatchGiveForm::Count() const { return TypedCount(FCount->Text()); }

void TfrmBatchGiveForm::Recalc() {
  // Runs before the gift check, so that FUsers follows the filters even while no gift is selected.
  CollectUsers();
  const Integer gift = GiftID();
  const Int64 count = Count();
  TGiftInfo g;
  if (gift <= 0 || !FTables.Gifts.GetGift(static_cast<Cardinal>(gift), g)) return;
  TBatchGiveFormSkinMng& s = *FSkin;
  if (s.Img_Gift) s.Img_Gift->Setv4ResName(u"pic\\" + Dec(gift + kPictureBase) + u".png");
  if (s.L_GiftName) s.L_GiftName->SetText(FTables.Gifts.GetGiftName(static_cast<Cardinal>(gift)));
  if (s.L_Price) s.L_Price->SetText(General(g.Price));
  if (s.L_Count) s.L_Count->SetText(Dec(static_cast<long long>(FUsers.size())));
  // Receivers times price times count: 20 users, a price of 5 and a count of 10 show 1000. The
  // product is formed in double, so a huge typed count cannot overflow an integer.
  if (s.L_Money)
    s.L_Money->SetText(General(static_cast<double>(FUsers.size()) * g.Price * static_cast<double>(count)));
}

void TfrmBatchGiveForm::AllClick() {
  TBatchGiveFormSkinMng& s = *FSkin;
  if (TvgListBox* list = s.List_UserType) {
    // The group ticks follow C_All both ways, so clearing it also clears groups ticked by hand.
    const bool on = s.C_All->IsChecked();
    // One recalculation for the whole change, not one per item.
    auto keep = std::move(list->OnChangeCheck);
    for (int i = 0; i < list->Count(); ++i) list->SetIsChecked(i, on);
    list->OnChangeCheck = std::move(keep);
  }
  Recalc();
}

void TfrmBatchGiveForm::Send() {
  const Integer gift = GiftID();
  const Int64 count = Count();
  TGiftInfo g;
  if (FUsers.empty()) {
    sFunc.ShowInfoBox(u"没有选中任何赠送对象");
    return;
  }
  if (gift <= 0 || !FTables.Gifts.GetGift(static_cast<Cardinal>(gift), g)) {
    sFunc.ShowInfoBox(u"请选择要赠送的礼物");
    return;
  }
  // Tested in 64 bits before the cast to Cardinal below, where a negative count would become a
  // huge one.
  if (count < 1 || count > kMaxCount) {
    sFunc.ShowInfoBox(u"不正确的礼物数量");
    return;
  }
  // On failure the window stays open with its selection, so the user can narrow the filters and
  // send again.
  if (!FNet || !FNet->SendBatchGive(static_cast<Cardinal>(gift), static_cast<Cardinal>(count), FUsers)) {
    sFunc.ShowInfoBox(u"赠送对象太多，请减少赠送对象后再试");
    return;
  }
  // The gift bar destroys the form only from a posted call, so this object still exists when Close
  // returns.
  Close();
}

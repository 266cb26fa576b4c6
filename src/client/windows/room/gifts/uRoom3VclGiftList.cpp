/*
 * Turns clicks on a grid of cloned skin cells into gift requests. The constructor clones the cells
 * and binds the tabs and buttons; InitGifts gives the cells their tags, names and handlers, and
 * ShowGroup only shows and places those of one group. A cell's tag is the gift ID, so cell i, gift
 * i + 1 and table slot i have to stay in step. GiftClick reads the receiver and count boxes, runs
 * its checks and passes the request to the room's net object. Batch windows are owned here and
 * released through a call posted to the GUI loop.
 */
#include "uRoom3VclGiftList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <random>
#include <string>

#include "loop.h"
#include "log.h"
#include "stdctls.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomGuard.h"
#include "uRoomShared.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmBatchGiveForm.h"
#include "ufrmCheckForm.h"
#include "ufrmGiftHintForm.h"
#include "ufrmRoomForm.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_scrollbox.h"
#include "vg_v4.h"
#include "vg_v4button.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {

// The three gift names that are commands rather than gifts.
constexpr const char16_t* kBatchGiftName = u"群刷";
constexpr const char16_t* kDiceGiftName = u"色子";
constexpr const char16_t* kSealGiftName = u"印章";

constexpr const char16_t* kLockPicture = u"Skin\\Chat\\Room\\b_lock.png";
constexpr const char16_t* kUnlockPicture = u"Skin\\Chat\\Room\\b_nolock.png";

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

// The typed text as a whole number; 0 when it is not one (or does not fit
// in 64 bits).
Int64 TypedNumber(const UnicodeString& Text) {
  // Spaces at both ends and a leading plus are allowed, so " 25 " and "+25" give 25, while "25a"
  // gives 0 because the parse must stop exactly at the trimmed end. A minus sign is kept: "-5"
  // gives -5, and callers have to test the range.
  const std::string s = plat::ToUtf8(Text);
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  const char* first = s.data() + a;
  if (a < b && *first == '+') ++first;
  Int64 v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + b, v);
  if (ec != std::errc() || end != s.data() + b || first == s.data() + b) return 0;
  return v;
}

// A cell's or button's work: what it throws is logged, never carried into
// the scene.
template <class F>
void Safely(const char* Name, F&& Work) {
  roomguard::Run("gift bar", Name, std::forward<F>(Work));
}

}  // namespace

TRoom3VclGiftList::TRoom3VclGiftList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin,
                                     const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclGiftList", Owner, Room, Skin, Tables) {
  // The generator sits behind a shared_ptr because std::function copies its target; copies of
  // Random then advance one common sequence.
  Random = [gen = std::make_shared<std::mt19937>(std::random_device{}())]() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(*gen);
  };
  // Without a skin FCellsBuilt stays false, which makes InitGifts and ShowGroup return at once.
  if (!FSkin) return;
  BuildCells();
  FCountLocked = false;
  BindEvents();
  TRoomFormSkinMng& s = *FSkin;
  if (Common && Common->ConfigMng)
    for (int g = 0; g < kGroupCount; ++g)
      if (auto* tab = dynamic_cast<TvgTextControlBase*>(s.GiftTab[static_cast<std::size_t>(g)]))
        tab->SetText(Common->ConfigMng->GiftGroupName[static_cast<std::size_t>(g)]);
  // The application page takes the gift page's place inside their parent.
  TvgVisualObject* app = Obj("pg_App");
  TvgVisualObject* gift = Obj("pg_gift");
  TvgVisualObject* parent = Obj("pg_Gift_App");
  if (app && gift && parent) {
    // Bounds are relative to the parent, so the move comes before SetBounds.
    if (app->Parent() != parent) app->SetParent(parent);
    app->SetBounds(static_cast<Single>(gift->Left()), static_cast<Single>(gift->Top()), gift->Width(), gift->Height());
  }
  if (auto* num = dynamic_cast<TvgCombobox4*>(s.C_Num)) num->SetEditEnable(true);
  ShowGiftTab();
}

TRoom3VclGiftList::~TRoom3VclGiftList() {
  *FAlive = false;
  // FAlive is already false here, so a close callback raised or still queued at this point does
  // not reach CloseBatch.
  FBatchForms.clear();
}

// ---- The skin -----------------------------------------------------------------------------

TvgVisualObject* TRoom3VclGiftList::Obj(const char* Name) const { return FSkin ? FSkin->Obj(Name) : nullptr; }

plat::NativeComboBox* TRoom3VclGiftList::TargetBox() const {
  auto* c = FSkin ? dynamic_cast<TvgCombobox4*>(FSkin->C_dUser) : nullptr;
  return c ? c->Obj() : nullptr;
}

plat::NativeComboBox* TRoom3VclGiftList::CountBox() const {
  auto* c = FSkin ? dynamic_cast<TvgCombobox4*>(FSkin->C_Num) : nullptr;
  return c ? c->Obj() : nullptr;
}

// Looked up through the owner at each use. It is null when the owner is not the room form, so test
// it before sending.
TRoom3NetMng* TRoom3VclGiftList::Net() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? &room->RoomNet() : nullptr;
}

TfrmGiftHintForm* TRoom3VclGiftList::Hint() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? room->GiftHintForm() : nullptr;
}

TvgVisualObject* TRoom3VclGiftList::Cell(int Index) const {
  if (Index < 0 || Index >= kCellCount) return nullptr;
  return FCells[static_cast<std::size_t>(Index)].Bg;
}

// Cell 0 is the skin's own template and the others are clones of it. A failed clone ends the loop
// and leaves the remaining entries null, so later code has to test Bg.
void TRoom3VclGiftList::BuildCells() {
  auto* tmpl = dynamic_cast<TvgVisualObject*>(Obj("GiftBg0"));
  if (!tmpl) {
    plat::LogLine("gift bar: the skin has no GiftBg0, no gift cells");
    return;
  }
  // The parts are searched below their own background, so the template's tag strings serve for the
  // copies too.
  auto parts = [](TvgVisualObject* bg) {
    TCell c;
    c.Bg = bg;
    c.Pic = dynamic_cast<TvgImage4*>(bg->FindChildObj_TagString("GiftPic0"));
    c.Name = dynamic_cast<TvgText*>(bg->FindChildObj_TagString("GiftName0"));
    if (TvgObject* ef = bg->FindChildObj_TagString("GiftEf0")) c.Ef = ef->Visual();
    return c;
  };
  // Done before the cloning, so that the copies start with the empty fill.
  if (auto* shape = dynamic_cast<TvgShape*>(tmpl)) shape->Fill()->SetStyle(vgBrushNone);
  FCells[0] = parts(tmpl);
  for (int i = 1; i < kCellCount; ++i) {
    auto* copy = dynamic_cast<TvgVisualObject*>(tmpl->Clone2(nullptr, "GiftBg" + std::to_string(i)));
    if (!copy) break;
    FCells[static_cast<std::size_t>(i)] = parts(copy);
  }
  for (int i = 0; i < kCellCount; ++i)
    if (TvgImage4* pic = FCells[static_cast<std::size_t>(i)].Pic) pic->Setv4ResName(u"Pic\\" + Dec(kPictureBase + i) + u".png");
  // The count presets, up to the first empty one.
  if (plat::NativeComboBox* num = CountBox(); num && Common && Common->ConfigMng) {
    for (int k = 0; k < kPresetCount && k < static_cast<int>(Common->ConfigMng->GiftBatchGiveCount.size()); ++k) {
      const TBatchGiveItem& p = Common->ConfigMng->GiftBatchGiveCount[static_cast<std::size_t>(k)];
      if (p.Count == 0) break;
      // The preset's count is stored as the item ID, which GiftClick reads back when a preset is
      // selected.
      num->Add(p.Text, p.Count);
    }
  }
  // Set only when GiftBg0 was found, so true also means that FCells[0].Bg is not null; ShowGroup
  // relies on that for the cell size.
  FCellsBuilt = true;
}

// A group tab passes its Tag to ShowGroup, so the tags in the skin have to equal the GroupIndex
// values of the gift table.
void TRoom3VclGiftList::BindEvents() {
  TRoomFormSkinMng& s = *FSkin;
  if (s.B_BGive) s.B_BGive->OnClick = [this](TvgObject*) { Safely("B_BGive", [&] { OpenBatchGive(); }); };
  for (TvgVisualObject* tab : s.GiftTab)
    if (tab) tab->OnClick = [this](TvgObject* t) { Safely("GiftTab", [&] { ShowGroup(static_cast<int>(t->Tag())); }); };
  if (s.B_NumLock) s.B_NumLock->OnClick = [this](TvgObject*) { Safely("B_NumLock", [&] { ToggleLock(); }); };
  if (s.Tab_Gift) s.Tab_Gift->OnClick = [this](TvgObject*) { Safely("Tab_Gift", [&] { ShowGiftTab(); }); };
  if (s.Tab_App) s.Tab_App->OnClick = [this](TvgObject*) { Safely("Tab_App", [&] { ShowAppTab(); }); };
}

std::size_t TRoom3VclGiftList::GiftRecords() const {
  // Taking the smaller number keeps loops inside the slots: a count of 120 with 100 slots gives
  // 100.
  const auto& t = FTables.Gifts.Table();
  return std::min<std::size_t>(t.Count(), t.Slots().size());
}

// ---- Entering and leaving ----------------------------------------------------------------

void TRoom3VclGiftList::InitGifts() {
  Note("InitGifts");
  if (!FCellsBuilt) return;
  // Can run again for another room: tags, names and handlers are simply overwritten, and the cells
  // stay hidden until ShowGroup(0) at the end.
  for (int i = 0; i < kCellCount; ++i) {
    TCell& c = FCells[static_cast<std::size_t>(i)];
    if (!c.Bg) continue;
    // Tags start at 1 because ShowHint and GiftClick take 0 and below as no gift.
    c.Bg->SetTag(i + 1);
    if (c.Name) {
      UnicodeString name = FTables.Gifts.GetGiftName(static_cast<Cardinal>(i + 1));
      // Cut on a character, never inside a surrogate pair.
      std::size_t units = 0, chars = 0;
      // units counts UTF-16 units and chars counts characters. A name of one emoji followed by
      // four Chinese characters is cut after 4 characters, which are 2 + 1 + 1 + 1 = 5 units.
      while (units < name.size() && chars < kCellNameChars) {
        units += (name[units] >= 0xD800 && name[units] <= 0xDBFF && units + 1 < name.size()) ? 2 : 1;
        ++chars;
      }
      name.resize(units);
      c.Name->SetText(name);
    }
    c.Bg->OnClick = [this](TvgObject* cell) {
      Safely("GiftClick", [&] { GiftClick(static_cast<Integer>(cell->Tag())); });
    };
    c.Bg->OnMouseEnter = [this](TvgObject* cell) { Safely("ShowHint", [&] { ShowHint(cell); }); };
    c.Bg->OnMouseLeave = [this](TvgObject*) { HideHint(); };
    c.Bg->SetVisible(false);
  }
  if (FSkin)
    for (std::size_t g = 0; g < FSkin->GiftTab.size(); ++g)
      if (auto* b = dynamic_cast<TvgCustomButton*>(FSkin->GiftTab[g])) b->SetIsPressed(g == 0);
  if (plat::NativeComboBox* num = CountBox()) num->SetItemIndex(0);
  ShowGroup(0);
}

void TRoom3VclGiftList::ClearTargets() {
  Note("ClearTargets");
  if (plat::NativeComboBox* box = TargetBox()) {
    box->Clear();
    box->SetItemIndex(-1);
  }
}

void TRoom3VclGiftList::SelectTarget(Cardinal UserID) {
  Note("SelectTarget " + std::to_string(UserID));
  // The own user and anyone missing from the user table are ignored, so neither becomes a receiver
  // this way.
  if (!Common || UserID == Common->UserID) return;
  TRoomUserInfo u;
  if (!FTables.Users.GetUser(UserID, u)) return;
  plat::NativeComboBox* box = TargetBox();
  if (!box) return;
  // The item ID carries the user ID. A user already in the box is selected again instead of being
  // added twice.
  const int id = static_cast<int>(UserID);
  int at = -1;
  for (int i = 0; i < box->Count(); ++i)
    if (box->ItemId(i) == id) at = i;
  if (at < 0) {
    box->Add(plat::FromUtf8(plat::RepairUtf8(u.NickName.view())), id);
    at = box->Count() - 1;
  }
  box->SetItemIndex(at);
}

void TRoom3VclGiftList::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  if (!Data || Cmd != kCmdUserLeft || Len != kUserLeftSize) return;
  plat::NativeComboBox* box = TargetBox();
  if (!box) return;
  const int leaving = static_cast<int>(dbconfig::GetU32(std::span<const Byte>(Data, static_cast<std::size_t>(Len)), 12));
  // The ID is read at offset 12, and its 4 bytes end exactly at the 16 checked above.
  const int selected = box->ItemIndex();
  // Deleting shifts the indexes, so the selection is remembered by ID and looked up afterwards.
  // With users 7, 8 and 9 in the box and 9 selected, 7 leaving moves the selection from index 2 to
  // 1; if 9 leaves, no receiver is selected.
  const int kept = selected >= 0 && selected < box->Count() ? box->ItemId(selected) : -1;
  // Runs backwards, so that a deletion does not make the loop skip the item that slides into its
  // place.
  for (int i = box->Count() - 1; i >= 0; --i)
    if (box->ItemId(i) == leaving) box->Delete(i);
  int again = -1;
  for (int i = 0; i < box->Count(); ++i)
    if (box->ItemId(i) == kept) again = i;
  box->SetItemIndex(again);
}

// ---- The grid ---------------------------------------------------------------------------

void TRoom3VclGiftList::ShowGroup(int Group) {
  if (!FCellsBuilt || !FSkin) return;
  FGroup = Group;
  const auto slots = FTables.Gifts.Table().Slots();
  const std::size_t records = GiftRecords();
  std::size_t n = 0;
  for (std::size_t j = 0; j < records; ++j)
    if (slots[j].GroupIndex == Group) ++n;
  TvgVisualObject* tmpl = FCells[0].Bg;
  const Single cw = tmpl->Width(), ch = tmpl->Height();
  TvgVisualObject* surface = Obj("GiftList_bg");
  TvgVisualObject* scroll = Obj("GiftList_sc");
  if (surface) {
    // Updates are held until the cells are placed. The matching EndUpdate is below the loops, so
    // do not return early in between.
    surface->BeginUpdate();
    // Back to the origin, so that an earlier group's scroll position does not shift this one.
    surface->Position()->SetPoint({0, 0});
    if (scroll) surface->SetWidth(scroll->Width() - TvgScrollBox::kBarSize);
    // Rounded up to whole rows by integer division: 7 records in three columns give (7 + 2) / 3 =
    // 3 rows.
    surface->SetHeight(ch * static_cast<Single>((n + kColumns - 1) / kColumns));
  }
  for (TCell& c : FCells)
    if (c.Bg) c.Bg->SetVisible(false);
  int k = 0;
  // j is the table slot and its cell, k the place in the grid. Skipped records take no place, so
  // the grid has no gaps: the fifth cell shown has k = 4 and lands in column 1 of row 1, counted
  // from 0. Records beyond the last cell are not shown.
  for (std::size_t j = 0; j < records && j < FCells.size(); ++j) {
    const TGiftInfo& g = slots[j];
    if (g.GroupIndex != Group || g.Id == 0 || g.Price == 0) continue;
    TvgVisualObject* cell = FCells[j].Bg;
    if (!cell) continue;
    cell->Position()->SetPoint({cw * static_cast<Single>(k % kColumns), static_cast<Single>(k / kColumns) * ch});
    cell->SetVisible(true);
    ++k;
  }
  if (surface) surface->EndUpdate();
  // The surface may have a new height, so the scroll box recomputes its range after the layout.
  if (auto* sc = dynamic_cast<TvgScrollBox*>(scroll)) sc->UpdateRange();
}

void TRoom3VclGiftList::ShowGiftTab() {
  TvgVisualObject* app = Obj("pg_App");
  TvgVisualObject* gift = Obj("pg_gift");
  if (app) app->SetVisible(false);
  if (gift) {
    gift->SetVisible(true);
    gift->Realign();
  }
  if (FSkin) {
    if (auto* b = dynamic_cast<TvgCustomButton*>(FSkin->Tab_Gift)) b->SetIsPressed(true);
    if (auto* b = dynamic_cast<TvgCustomButton*>(FSkin->Tab_App)) b->SetIsPressed(false);
    // Comes after the page switch and realignment, so that the native boxes are placed for the
    // page now showing.
    FSkin->PlaceNatives();
  }
}

void TRoom3VclGiftList::ShowAppTab() {
  TvgVisualObject* app = Obj("pg_App");
  TvgVisualObject* gift = Obj("pg_gift");
  if (gift) gift->SetVisible(false);
  if (app) {
    app->SetVisible(true);
    app->Realign();
  }
  if (FSkin) {
    if (auto* b = dynamic_cast<TvgCustomButton*>(FSkin->Tab_Gift)) b->SetIsPressed(false);
    if (auto* b = dynamic_cast<TvgCustomButton*>(FSkin->Tab_App)) b->SetIsPressed(true);
    FSkin->PlaceNatives();
  }
}

// ---- The hint -----------------------------------------------------------------------------

void TRoom3VclGiftList::ShowHint(TvgObject* Cell) {
  TfrmGiftHintForm* hint = Hint();
  if (!hint || !Cell) return;
  if (Cell->Tag() <= 0) {
    hint->Hide();
    return;
  }
  hint->ShowItem(static_cast<Integer>(Cell->Tag()));
  hint->ShowBesidePointer();
}

void TRoom3VclGiftList::HideHint() {
  if (TfrmGiftHintForm* hint = Hint()) hint->Hide();
}

// ---- Giving -------------------------------------------------------------------------------

bool TRoom3VclGiftList::IsNoble(Byte Type) const { return (Type >= 53 && Type <= 58) || (Type >= 63 && Type <= 68); }

void TRoom3VclGiftList::NoUser() {
  TMessageMng2& m = FTables.Messages;
  FRoom->AddPrivateHtml(m.Replace_Sys4(m.GetMsg(u"give_no_user")));
}

void TRoom3VclGiftList::ResetCount() {
  if (plat::NativeComboBox* num = CountBox()) num->SetItemIndex(0);
}

void TRoom3VclGiftList::AfterSend(Integer Count) {
  plat::NativeComboBox* num = CountBox();
  if (!num) return;
  // Writing the sent count back lets the next click on a gift repeat it while the lock is on.
  if (FCountLocked) num->SetText(Dec(Count));
  else num->SetItemIndex(0);
}

// The steps return at the first refusal. Among the refusals only a bad count changes a box: it
// puts the count back to the first preset, while the others leave receiver and count for another
// try.
void TRoom3VclGiftList::GiftClick(Integer GiftID) {
  TCommon& c = FTables.Session;
  TUserMng& users = FTables.Users;
  // 1. The gift and the own user.
  TGiftInfo gift;
  TRoomUserInfo me;
  // Returns without a hint. The sign is tested before the cast, since -1 would become 4294967295
  // as a Cardinal.
  if (GiftID <= 0 || !FTables.Gifts.GetGift(static_cast<Cardinal>(GiftID), gift) || !users.GetUser(c.UserID, me)) return;
  // 2. Noble gifts.
  if (gift.GroupIndex == kNobleGroup && !IsNoble(me.VipType) && !IsNoble(me.UserType)) {
    // One noble type is enough: a user with VipType 12 and UserType 55 passes, because 55 lies
    // within 53 to 58.
    FRoom->AddHint(u"请升级您的身份才能刷贵族礼物!");
    return;
  }
  // 3. The command gifts.
  const UnicodeString name = FTables.Gifts.GetGiftName(static_cast<Cardinal>(GiftID));
  // The table's name has to match exactly. These commands run before the balance, receiver and
  // count checks, so the batch window opens even with no receiver selected.
  if (name == kBatchGiftName) {
    OpenBatchGive();
    return;
  }
  if (name == kDiceGiftName) {
    ThrowDice();
    return;
  }
  if (name == kSealGiftName) return;
  TRoom3NetMng* net = Net();
  // 4. The find-a-person gift: a message, nothing else.
  if (gift.GiftKind == kKindFind) {
    // This kind leaves the method before balance, receiver and count are looked at.
    UnicodeString text;
    if (!c.InputMemo(u"找人", u"请输入消息内容(50字以内)", text)) return;
    // size() counts UTF-16 units, so a character stored as a surrogate pair counts twice towards
    // the limit.
    if (text.size() > static_cast<std::size_t>(TRoom3NetMng::kMaxGiftTextUnits)) {
      FRoom->AddHint(u"请输入消息内容(50字以内)");
      return;
    }
    if (net) net->SendFindUserGift(static_cast<Cardinal>(GiftID), text);
    return;
  }
  // 5. Balance.
  if (users.GetUserMoney(c.UserID) < kMinBalance && users.GetUserGold(c.UserID) < kMinBalance) {
    // Refused only when both currencies are below the minimum of 50: with 30 in one and 80 in the
    // other the gift goes on.
    FRoom->AddHint(u"虚拟币不足，请充值");
    return;
  }
  // 6. Receiver.
  plat::NativeComboBox* box = TargetBox();
  const bool selected = box && box->ItemIndex() >= 0 && box->ItemIndex() < box->Count();
  // A positive ID is a user, a negative one a user group with its sign turned, and 0 stands for no
  // receiver.
  const Integer target = selected ? box->ItemId(box->ItemIndex()) : 0;
  // Fireworks are sent without a receiver, so they pass the receiver check and later skip the
  // hidden-user check.
  const bool firework = gift.GiftKind == kKindFirework1 || gift.GiftKind == kKindFirework2;
  if ((!selected || target == 0) && !firework) {
    NoUser();
    return;
  }
  // 7. Count.
  plat::NativeComboBox* num = CountBox();
  Int64 count = 0;
  if (num) {
    // A selected preset supplies its item ID; otherwise the typed text is parsed. Unreadable text
    // gives 0 and is refused just below.
    if (num->ItemIndex() >= 0 && num->ItemIndex() < num->Count()) count = num->ItemId(num->ItemIndex());
    else count = TypedNumber(num->Text());
  }
  if (count <= 0 || count > kMaxCount) {
    FRoom->AddHint(u"不正确的礼物数量");
    ResetCount();
    return;
  }
  // Narrowed only after the range check in 64 bits: a typed 4294967297 would otherwise turn into
  // 1.
  const Integer n = static_cast<Integer>(count);
  // 8. Right.
  if (!FTables.RoomCmds.CanDo(kRightGive)) {
    FRoom->AddHint(u"您没有赠送礼物的权限，请升级");
    return;
  }
  // 9. A user group as receiver.
  if (target < 0 && gift.GiftKind <= 1) {
    // Group 12 is held in the box as -12 and goes out as 12. The number is sent as a Byte, so
    // group IDs have to stay within 1 to 255.
    if (net) net->SendGiveGiftToGroup(static_cast<Byte>(-target), static_cast<Cardinal>(GiftID), static_cast<Cardinal>(n));
    ResetCount();
    return;
  }
  // 10. A hidden receiver.
  if (!firework && users.IsMystery(static_cast<Cardinal>(target)) != 0) {
    FRoom->AddHint(u"不能对隐身用户操作！");
    return;
  }
  // 11. Sending by kind.
  const Cardinal to = static_cast<Cardinal>(target);
  switch (gift.GiftKind) {
    case kKindWish: {
      UnicodeString text;
      if (c.InputMemo(u"赠言", u"请输入赠言(50字以内)", text)) {
        if (text.size() > static_cast<std::size_t>(TRoom3NetMng::kMaxGiftTextUnits)) {
          FRoom->AddHint(u"请输入赠言(50字以内)");
          return;
        }
        if (net) net->SendGiveGift(to, static_cast<Cardinal>(GiftID), static_cast<Cardinal>(n), 0, 0, text);
      }
      break;
    }
    case kKindFirework1:
    case kKindFirework2:
      if (net) net->SendGiveFirework(static_cast<Cardinal>(GiftID), static_cast<Cardinal>(n));
      break;
    case kKindCheque:
      // Step 9 takes only kinds 0 and 1, so a cheque for a user group gets this far and is refused
      // here.
      if (!selected || target <= 0) {
        NoUser();
        return;
      }
      GiveCheque(to, GiftID, n);
      // Skips step 12, because GiveCheque settles the count box itself, and only after an accepted
      // amount.
      return;
    default:
      if (net) net->SendGiveGift(to, static_cast<Cardinal>(GiftID), static_cast<Cardinal>(n), 0, 0, UnicodeString());
      break;
  }
  // 12. The count box.
  AfterSend(n);
}

void TRoom3VclGiftList::GiveCheque(Cardinal Target, Integer GiftID, Integer Count) {
  TfrmCheckForm dlg(&FOwner);
  dlg.SetReceiver(FTables.Users.GetNickName(Target), Target);
  const int result = dlg.ShowModal();
  if (!*FAlive || result != plat::mrOk) return;
  // The typed amount in units of 10,000, in 64 bits: the wire field is a
  // signed 32-bit number.
  const Int64 typed = TypedNumber(dlg.Amount());
  // The first bound is 2147483647 / 10000 + 1 = 214749, which keeps the product small. An input of
  // 214749 still gives 2147490000 and fails the next check, so 214748 is the largest amount
  // accepted. Text that is no number gives 0 and ends in the same message.
  const Int64 amount = (typed > 0 && typed <= std::numeric_limits<std::int32_t>::max() / kChequeUnit + 1)
                           ? typed * kChequeUnit
                           : 0;
  if (amount <= 0 || amount > std::numeric_limits<std::int32_t>::max()) {
    sFunc.ShowInfoBox(u"金额错误");
    return;
  }
  if (TRoom3NetMng* net = Net())
    net->SendGiveGift(Target, static_cast<Cardinal>(GiftID), static_cast<Cardinal>(Count), 0,
                      static_cast<Integer>(amount), UnicodeString());
  AfterSend(Count);
}

void TRoom3VclGiftList::ThrowDice() {
  TCommon& c = FTables.Session;
  // A balance of exactly 1000 is refused, and gold is not considered here, unlike in GiftClick.
  if (FTables.Users.GetUserMoney(c.UserID) > kDiceBalance) {
    const double r = Random ? Random() : 0.0;
    const Cardinal value = static_cast<Cardinal>(std::nearbyint(r * 6 * 6 * 6)) + 1;
    if (TRoom3NetMng* net = Net()) net->SendDice(value, kDiceStake);
  } else {
    FRoom->AddHint(u"虚拟币不足，请充值");
  }
}

void TRoom3VclGiftList::ToggleLock() {
  FCountLocked = !FCountLocked;
  if (!FSkin) return;
  if (auto* b = dynamic_cast<TvgPngButton*>(FSkin->B_NumLock)) b->Setv4ResName(FCountLocked ? kLockPicture : kUnlockPicture);
  // The drawn box and its native counterpart are switched together. Unlocking also selects the
  // first preset, because the locked box may hold the last sent count as plain text.
  if (FSkin->C_Num) FSkin->C_Num->SetEnabled(!FCountLocked);
  if (plat::NativeComboBox* num = CountBox()) {
    num->SetEnabled(!FCountLocked);
    if (!FCountLocked) num->SetItemIndex(0);
  }
}

// ---- Batch windows -------------------------------------------------------------------------

void TRoom3VclGiftList::OpenBatchGive() {
  // The form keeps the table reference and the net pointer, so both have to outlive it.
  auto form = std::make_unique<TfrmBatchGiveForm>(&FOwner, FTables, Net());
  TfrmBatchGiveForm* f = form.get();
  // The posted call may run after this object is gone. The weak pointer then no longer locks, so
  // neither this nor f is touched.
  const std::weak_ptr<bool> alive = FAlive;
  // The window goes once its close has returned, never inside it.
  f->OnClosed = [this, alive, f] {
    plat::GuiLoop().Post([this, alive, f] {
      if (auto a = alive.lock(); a && *a) CloseBatch(f);
    });
  };
  // The list takes ownership before Show. f stays valid when the vector grows, since only the
  // unique_ptr moves and not the form.
  FBatchForms.push_back(std::move(form));
  f->Show(plat::Activation::Activate);
}

void TRoom3VclGiftList::CloseBatch(TfrmBatchGiveForm* Form) {
  // Erasing the entry destroys the form. The match is by address, so a form no longer in the list
  // changes nothing.
  std::erase_if(FBatchForms, [Form](const auto& p) { return p.get() == Form; });
}

std::vector<TfrmBatchGiveForm*> TRoom3VclGiftList::BatchForms() const {
  // A window that has just closed is still listed until its posted CloseBatch runs. The pointers
  // are borrowed and must not be kept beyond that.
  std::vector<TfrmBatchGiveForm*> r;
  for (const auto& p : FBatchForms) r.push_back(p.get());
  return r;
}

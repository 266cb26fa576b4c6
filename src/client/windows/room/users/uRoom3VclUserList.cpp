/*
 * Keeps the room's user, manager and microphone lists in step with the server's packets and paints
 * their rows. DoPack hands packets to handlers that take mostly ids from them; the rest comes from
 * FTables.Users, which must know a user before he can be listed. The first two lists are sorted:
 * Keys holds a key per row, and Ordered tells whether a binary search may place the next one. The
 * microphone order is rebuilt whole, without keys. Mouse handlers pass on the chosen user, and the
 * timer's Tag steps the animated icons.
 */
#include "uRoom3VclUserList.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string>

#include "log.h"
#include "menus.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uPicMng.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomShared.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "uv2BitmapFunc.h"
#include "uv2HintWindow.h"
#include "ufrmRoomForm.h"
#include "ufrmUserHintForm.h"
#include "vg_buttons.h"
#include "vg_textbox.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {

constexpr Cardinal kCmdUserList = 31012;
constexpr Cardinal kCmdUserState = 31015;
constexpr Cardinal kCmdUserStateSet = 31018;
constexpr Cardinal kCmdMicOrder = 31023;

// Lengths and places of the packets.
constexpr std::size_t kUsersHeader = 14;
constexpr std::size_t kUserIdAt = 12;
constexpr Integer kUserStateSize = 92;
constexpr std::size_t kStateHiddenAt = 59;  // the hidden byte of the state part
constexpr Integer kMicOrderSize = 392;
constexpr std::size_t kMicOrderCountAt = 68;
// The ids fill the rest of the packet: 72 + 80 * 4 = 392.
constexpr std::size_t kMicOrderAt = 72;

// Groups of the rows' rules.
constexpr Byte kVipLevel = 50;  // VIP types above it are VIP levels
constexpr Byte kTitleFirst = 21, kTitleLast = 24;
constexpr Byte kTitleStar = 24;      // title slot 53: the gift star
constexpr Byte kTitleU3 = 23;        // title slot 51
constexpr Byte kTitleA = 21, kTitleB = 22;  // title slot 52
constexpr Byte kRoleOp5 = 5, kRoleOp6 = 6;
constexpr Byte kNoRoleIcon = 14;

// Tooltip columns of a row.
constexpr int kGroupIconRight = 20, kVipIconBottom = 20, kUserIconTop = 22;
constexpr int kNickFirst = 21, kNickLast = 125, kTitleColFirst = 126, kTitleColLast = 180;

UnicodeString Dec(long long v) { return plat::FromUtf8(std::to_string(v)); }

// 0xRRGGBB of a configured colour (red in the low byte).
std::uint32_t RgbOf(TColor c) {
  // Swaps the red and blue bytes and drops the top one: 0x0080FF becomes 0xFF8000.
  const auto v = static_cast<std::uint32_t>(c);
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

// A GIF family picture of the cache, when there is one.
using TGifGetter = Boolean (TPicMng::*)(Integer, Integer, plat::TBitmap32*&);
// Get names the picture family. A missing cache, a failed lookup and an empty picture all come
// back as null, so callers have one case to test.
plat::TBitmap32* Gif(TGifGetter Get, Integer Id, Integer Frame) {
  plat::TBitmap32* b = nullptr;
  if (!PicMng || !(PicMng->*Get)(Id, Frame, b) || !b || b->Empty()) return nullptr;
  return b;
}

}  // namespace

TRoom3VclUserList::TRoom3VclUserList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin,
                                     const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclUserList", Owner, Room, Skin, Tables) {
  FTimer = std::make_unique<TsTimer>();
  // Stays off until DoUsers takes in the first valid user packet; there is nothing to animate
  // before that.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kTickMs);
  FTimer->SetOnTimer([this](TsTimer* t) { OnTick(t); });
  static constexpr const char16_t* kOpIcons[4] = {u"icon\\op_5_0.png", u"icon\\op_5_1.png", u"icon\\op_6_0.png",
                                                  u"icon\\op_6_1.png"};
  const UnicodeString app = plat::FromUtf8(plat::AppPath());
  for (std::size_t i = 0; i < FOpIcons.size(); ++i) {
    FOpIcons[i].SetDrawMode(plat::DrawMode::Blend);
    // An icon that fails to load becomes an empty bitmap, which DrawRow skips without using up an
    // icon place.
    if (!LoadBitmap32FromFile(FOpIcons[i], app + kOpIcons[i])) (void)FOpIcons[i].SetSize(0, 0);
  }
  if (FSkin) {
    FUsers.Host = FSkin->List_User;
    FMngs.Host = FSkin->List_Mng;
    FMics.Host = FSkin->List_Mic;
    BindList(FUsers, u"List_User");
    BindList(FMngs, u"List_Mng");
    BindList(FMics, u"List_Mic");
    if (FSkin->Tab_Mng) FSkin->Tab_Mng->OnClick = [this](TvgObject*) { ShowMngTab(); };
    if (FSkin->Tab_User) FSkin->Tab_User->OnClick = [this](TvgObject*) { ShowUserTab(); };
  }
  ApplyTab(FSkin ? FSkin->Tab_User : nullptr);
}

TRoom3VclUserList::~TRoom3VclUserList() {
  // Stopped first, so that no tick reaches the lists while the object is being taken apart.
  FTimer->SetEnabled(false);
  FHintForm.reset();
}

// Null when the skin lacks the control or has another type under its name. RowKey, InOrder and
// InsertionPoint do not test for it; their callers must have done so.
TvgVclVirtualTree* TRoom3VclUserList::Tree(const TList& L) {
  auto* host = dynamic_cast<TvgVirtualListbox*>(L.Host);
  return host ? host->Obj() : nullptr;
}

void TRoom3VclUserList::BindList(TList& L, const char16_t* TreeName) {
  TvgVclVirtualTree* t = Tree(L);
  if (!t) {
    plat::LogLine("Room3UserList: the skin has no list " + plat::ToUtf8(TreeName));
    return;
  }
  // ListMouseDown tells the microphone order from the other lists by this name, as all three share
  // the same handlers.
  t->SetTreeName(TreeName);
  t->OnDrawItem3 = [this](TvgVclVirtualTree*, const Tv2PaintInfo& info) { DrawRow(info); };
  t->OnListMouseDown = [this](TvgVclVirtualTree* s, int index, int id, TMouseButton b, TShiftState, int x, int) {
    ListMouseDown(s, index, id, b == mbRight, x);
  };
  t->OnListMouseMove = [this](TvgVclVirtualTree* s, int, int id, TShiftState, int x, int y) {
    ListMouseMove(s, id, x, y);
  };
  t->OnListHotItemChanged = [](TvgVclVirtualTree*, int, const plat::Rect&) {};
  t->OnV2MouseLeave = [](TvgVclVirtualTree*) {};
}

// ---- Packets ----------------------------------------------------------------------------

void TRoom3VclUserList::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // The handlers below check their own lengths; this only drops what is too short for any of them.
  if (!Data || Len < 12) return;
  switch (Cmd) {
    case kCmdUserList: DoUsers(Data, Len, kListRowHeight); break;
    case kCmdUsersArrived: DoUsers(Data, Len, kRowHeight); break;
    case kCmdUserLeft: DoUserLeft(Data, Len); break;
    case kCmdUserState: DoUserState(Data, Len); break;
    case kCmdUserStateSet: DoUserStateSet(Data, Len); break;
    case kCmdMicOrder: DoMicOrder(Data, Len); break;
    default: break;
  }
}

void TRoom3VclUserList::DoUsers(const Byte* Data, Integer Len, int Height) {
  if (Len < static_cast<Integer>(kUsersHeader)) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  const std::size_t n = dbconfig::GetU16(p, 12);
  // The count must account for the length exactly, so the loop below cannot read past the end: two
  // users need 14 + 2 * Size bytes.
  if (p.size() != kUsersHeader + TRoomUserInfo::Size * n) return;
  for (std::size_t i = 0; i < n; ++i) {
    // Only the id at the start of each record is used. AddUser looks the user up in FTables.Users,
    // so that table has to take the packet before this list does.
    const Integer id = dbconfig::GetI32(p, kUsersHeader + TRoomUserInfo::Size * i);
    if (id <= 0) continue;
    const auto uid = static_cast<Cardinal>(id);
    AddUser(FUsers, uid, Height);
    // A user who is already listed is skipped by AddUser, so a repeated packet makes no second
    // row.
    if (FTables.Users.IsMng(uid)) AddUser(FMngs, uid, Height);
  }
  if (!FTimer->GetEnabled()) FTimer->SetEnabled(true);
  RefreshCaptions();
}

void TRoom3VclUserList::DoUserLeft(const Byte* Data, Integer Len) {
  if (Len != kUserLeftSize) return;
  const Cardinal id = dbconfig::GetU32(std::span<const Byte>(Data, static_cast<std::size_t>(Len)), kUserIdAt);
  RemoveUser(FUsers, id);
  RemoveUser(FMngs, id);
  RefreshCaptions();
}

void TRoom3VclUserList::DoUserState(const Byte* Data, Integer Len) {
  if (Len != kUserStateSize) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  const Cardinal id = dbconfig::GetU32(p, kUserIdAt);
  // A listed user stays where he is, with the key of his new state.
  RenewKey(FUsers, id);
  // Both keys are renewed before anything is inserted, because InsertionPoint compares against the
  // stored keys and trusts Ordered, which RenewKey may clear.
  RenewKey(FMngs, id);
  if (p[kStateHiddenAt] == 0) {
    // Adds a user who has just become visible; for one already listed it does nothing.
    AddUser(FUsers, id, kRowHeight);
  } else if (!IsListed(id)) {
    // He is hidden now and the own user may not see him, so he leaves all three lists.
    RemoveUser(FUsers, id);
    RemoveUser(FMngs, id);
    // The order may name a user more than once.
    if (TvgVclVirtualTree* mic = Tree(FMics))
      while (mic->Find(static_cast<int>(id)) >= 0) mic->Remove(static_cast<int>(id));
  }
  // Covers both directions: a user who became a manager is added, one who no longer is gets
  // removed.
  if (FTables.Users.IsMng(id)) AddUser(FMngs, id, kRowHeight);
  else RemoveUser(FMngs, id);
  RefreshCaptions();
}

// Unlike DoUserState, this takes the user out and inserts him again, so his row moves to the place
// of his new key. A user who may not be listed is not put back.
void TRoom3VclUserList::DoUserStateSet(const Byte* Data, Integer Len) {
  if (Len != kUserStateSize) return;
  const Cardinal id = dbconfig::GetU32(std::span<const Byte>(Data, static_cast<std::size_t>(Len)), kUserIdAt);
  RemoveUser(FUsers, id);
  RemoveUser(FMngs, id);
  AddUser(FUsers, id, kRowHeight);
  if (FTables.Users.IsMng(id)) AddUser(FMngs, id, kRowHeight);
}

void TRoom3VclUserList::DoMicOrder(const Byte* Data, Integer Len) {
  if (Len != kMicOrderSize) return;
  TvgVclVirtualTree* t = Tree(FMics);
  if (!t) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  // The record holds 80 ids; a larger count reads those 80.
  const Cardinal count = std::min(dbconfig::GetU32(p, kMicOrderCountAt), kMicOrderMax);
  t->Tree().BeginUpdate();
  // The packet carries the whole order, so the old rows go. These rows follow the packet's order
  // and get no sort keys.
  t->Clear();
  for (Cardinal i = 0; i < count; ++i) {
    const Cardinal id = dbconfig::GetU32(p, kMicOrderAt + 4 * i);
    // Zero ids make no row, so a row's index can be lower than its place in the packet. The same
    // user may stand here several times, hence Allow.
    if (id != 0) t->Add(static_cast<int>(id), UnicodeString(), kRowHeight, TvSameID::Allow);
  }
  t->Tree().EndUpdate();
  RefreshCaptions();
}

// ---- The sorted lists -------------------------------------------------------------------

bool TRoom3VclUserList::IsListed(Cardinal UserID) const {
  TRoomUserInfo rec;
  if (!FTables.Users.GetUser(UserID, rec)) return false;
  // The own user is listed even while hidden; others who are hidden show only to a holder of the
  // right. A user the table does not know was turned away above.
  return UserID == FTables.Session.UserID || rec.Mystery == 0 || FTables.RoomCmds.CanDo(kRightSeeHidden);
}

bool TRoom3VclUserList::KeyOf(Cardinal UserID, TSortKey& Key) const {
  TRoomUserInfo u;
  if (!FTables.Users.GetUser(UserID, u)) return false;
  const TUserGroupMng& g = FTables.Groups;
  // Taken over all four of the user's groups, while the fields below rank the groups one by one.
  Key.MinSort = g.GetMinSortIndex(u.UserType, u.VipType, u.TitleType, u.RoomRole);
  Key.UserSort = g.GetSortIndex(u.UserType);
  Key.VipSort = g.GetSortIndex(u.VipType);
  Key.RoleSort = g.GetSortIndex(u.RoomRole);
  // Makes the keys of two users in the same groups differ, which the binary search counts on.
  Key.UserID = UserID;
  return true;
}

const TRoom3VclUserList::TSortKey& TRoom3VclUserList::RowKey(const TList& L, int Index) const {
  // Throws when a row has no key, so rows and Keys must be changed together, as AddUser,
  // RemoveUser and ClearList do.
  return L.Keys.at(static_cast<Cardinal>(Tree(L)->RowID(Index)));
}

bool TRoom3VclUserList::InOrder(const TList& L) const {
  TvgVclVirtualTree* t = Tree(L);
  // Comparing neighbours is enough; a list of no rows or one row counts as ordered.
  for (int i = 1; i < t->RowCount(); ++i)
    if (RowKey(L, i) < RowKey(L, i - 1)) return false;
  return true;
}

int TRoom3VclUserList::InsertionPoint(const TList& L, const TSortKey& Key) const {
  TvgVclVirtualTree* t = Tree(L);
  const int rows = t->RowCount();
  if (L.Ordered) {
    // Ordered, unique keys: the first row whose key is greater.
    int lo = 0, hi = rows;
    while (lo < hi) {
      // With keys 10, 20, 30, 40 and a new 25, mid 2 sets hi to 2, mid 0 + 2 / 2 = 1 sets lo to 2,
      // and the row goes in at index 2.
      const int mid = lo + (hi - lo) / 2;
      if (Key < RowKey(L, mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  // The plain scan over the table's present keys, which stops at a row
  // whose user the table no longer knows.
  for (int i = 0; i < rows; ++i) {
    TSortKey row;
    // The new row then goes to the end, wherever its key would belong.
    if (!KeyOf(static_cast<Cardinal>(t->RowID(i)), row)) return rows;
    if (Key < row) return i;
  }
  return rows;
}

void TRoom3VclUserList::AddUser(TList& L, Cardinal UserID, int Height) {
  TvgVclVirtualTree* t = Tree(L);
  // Makes the call safe to repeat: a listed user, a user who may not be shown and a missing list
  // all leave things as they are.
  if (!t || L.Keys.count(UserID) || !IsListed(UserID)) return;
  TSortKey key;
  if (!KeyOf(UserID, key)) return;
  // Worked out before the new row and its key exist, as the search expects a key for each row it
  // meets.
  const int at = InsertionPoint(L, key);
  t->Insert(at, static_cast<int>(UserID), UnicodeString(), Height);
  L.Keys.emplace(UserID, key);
  // After a scan the rows may stand in order again.
  if (!L.Ordered) L.Ordered = InOrder(L);
}

void TRoom3VclUserList::RemoveUser(TList& L, Cardinal UserID) {
  TvgVclVirtualTree* t = Tree(L);
  // Erasing the key doubles as the test whether the user was listed at all, so the tree is asked
  // only for rows it has.
  if (!t || !L.Keys.erase(UserID)) return;
  // Taking a row out leaves ordered rows in order.
  t->Remove(static_cast<int>(UserID));
}

void TRoom3VclUserList::RenewKey(TList& L, Cardinal UserID) {
  TvgVclVirtualTree* t = Tree(L);
  const auto it = L.Keys.find(UserID);
  TSortKey key;
  // Nothing to do for a user who is not listed, is gone from the table or whose key came out the
  // same.
  if (!t || it == L.Keys.end() || !KeyOf(UserID, key) || key == it->second) return;
  it->second = key;
  if (!L.Ordered) return;
  // The row stays where it is: it may now stand out of order.
  const int at = t->Find(static_cast<int>(UserID));
  // Only this key changed, so checking its two neighbours is enough. With 10, 20, 30, turning 20
  // into 35 puts 30 after it and clears Ordered; later insertions then use the scan until InOrder
  // holds again.
  if ((at > 0 && key < RowKey(L, at - 1)) || (at + 1 < t->RowCount() && RowKey(L, at + 1) < key)) L.Ordered = false;
}

void TRoom3VclUserList::ClearList(TList& L) {
  if (TvgVclVirtualTree* t = Tree(L)) t->Clear();
  L.Keys.clear();
  // An empty list is in order, so the next insertions can use the binary search.
  L.Ordered = true;
}

// The microphone order is not touched; DoMicOrder replaces it.
void TRoom3VclUserList::ClearLists() {
  Note("ClearLists");
  ClearList(FUsers);
  ClearList(FMngs);
}

void TRoom3VclUserList::RefreshCaptions() {
  if (!FSkin) return;
  auto caption = [](TvgVisualObject* tab, const char16_t* text, TvgVclVirtualTree* t) {
    // Counts rows, not keys, so a user who stands twice in the microphone order counts twice. A
    // missing list shows 0.
    if (auto* b = dynamic_cast<TvgTextControlBase*>(tab)) b->SetText(text + Dec(t ? t->RowCount() : 0));
  };
  caption(FSkin->Tab_User, u"全部/", Tree(FUsers));
  caption(FSkin->Tab_Mng, u"管理/", Tree(FMngs));
  caption(FSkin->Tab_Mic, u"麦序/", Tree(FMics));
}

// ---- Tabs and selection -------------------------------------------------------------------

namespace {
void SetActive(TvgVisualObject* Tab, bool On) {
  if (auto* b = dynamic_cast<TvgCustomButton*>(Tab)) b->SetIsPressed(On);
}
}  // namespace

void TRoom3VclUserList::ApplyTab(TvgVisualObject* Tab) {
  if (!FSkin || !Tab) return;
  // Anything other than Tab_User is treated as the managers' tab, so exactly one of the two lists
  // is made visible.
  const bool users = Tab == FSkin->Tab_User;
  SetActive(FSkin->Tab_User, users);
  SetActive(FSkin->Tab_Mng, !users);
  SetActive(FSkin->Tab_Mic, false);
  if (FSkin->List_User) FSkin->List_User->SetVisible(users);
  if (FSkin->List_Mng) FSkin->List_Mng->SetVisible(!users);
}

void TRoom3VclUserList::ShowUserTab() {
  Note("ShowUserTab");
  ApplyTab(FSkin ? FSkin->Tab_User : nullptr);
}

void TRoom3VclUserList::ShowMngTab() {
  Note("ShowMngTab");
  ApplyTab(FSkin ? FSkin->Tab_Mng : nullptr);
}

void TRoom3VclUserList::SelectUser(Cardinal UserID) {
  Note("SelectUser " + std::to_string(UserID));
  // Selects in the full list only, even while the managers' list is showing.
  if (TvgVclVirtualTree* t = Tree(FUsers)) t->SetSelected_ID(static_cast<int>(UserID));
}

// ---- Timer and mouse ----------------------------------------------------------------------

void TRoom3VclUserList::OnTick(TsTimer* Sender) {
  // The frame counter: DrawRow takes it modulo kFrames, so both lists show their icons in the same
  // phase.
  ++Sender->Tag;
  for (TList* l : {&FUsers, &FMngs}) {
    auto* host = dynamic_cast<TvgVirtualListbox*>(l->Host);
    TvgVclVirtualTree* t = Tree(*l);
    // Repaints only a list that can be seen; the counter runs on, so a hidden one does not fall
    // behind.
    if (host && t && host->VisibleInTree()) t->Tree().InvalidateAll();
  }
}

void TRoom3VclUserList::ListMouseDown(TvgVclVirtualTree* Sender, int Index, int ID, bool Right, int X) {
  const auto id = static_cast<Cardinal>(ID);
  // Set before the menu or the card opens, so the room already has the clicked user as its
  // selection by then.
  if (FRoom) FRoom->SetSelUser(id);
  TCommon& s = FTables.Session;
  if (Sender->TreeName() == u"List_Mic") {
    // The row is kept besides the user's id because the order can name one user several times. The
    // other lists set -1.
    s.SelMicOrderIndex = Index;
    s.MicOrderCount = Sender->RowCount();
  } else {
    s.SelMicOrderIndex = -1;
  }
  if (Right) {
    if (dm) {
      int x = 0, y = 0;
      plat::PointerPos(x, y);
      dm->pop_User.Popup(x, y + kMenuBelow);
    }
  } else if (X >= 1 && X <= kFaceClickLast) {
    ShowUserHint(id, Sender, Index);
  }
}

void TRoom3VclUserList::ShowUserHint(Cardinal UserID, TvgVclVirtualTree* Sender, int Index) {
  // Already shown: the card is up with this user.
  if (FHintForm && FHintForm->Visible() && FHintUserID == UserID) return;
  if (!FHintForm) {
    // The card is made at the first use and kept. If that fails, FHintForm stays null and the next
    // click tries again.
    try {
      auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
      FHintForm = std::make_unique<TfrmUserHintForm>(&FOwner, FTables.Users, &FTables.Cars, [room](Cardinal id) {
        if (room) room->RoomNet().SendGetUserInfo(id);
      });
    } catch (const std::exception& e) {
      plat::LogLine(std::string("Room3UserList: no user card: ") + e.what());
      return;
    }
  }
  // At the top-right corner of the user's row in List_User; a user without
  // one there (a row of the microphone order) gets it at the clicked row.
  TvgVclVirtualTree* at = Tree(FUsers);
  int row = at ? at->GetSelected_Index() : -1;
  // The selection in the full list may belong to somebody else or be missing, so it counts only
  // when it is this user's row.
  if (!at || row < 0 || at->RowID(row) != static_cast<int>(UserID)) {
    at = Sender;
    row = Index;
  }
  if (at) {
    const plat::Rect r = at->Tree().RowRect(row);
    int x = r.Right, y = r.Top;
    at->Tree().ClientToScreen(x, y);
    FHintForm->SetBounds(x, y, FHintForm->Width(), FHintForm->Height());
  }
  FHintForm->ShowUser(UserID);
  if (UserID > 0) FHintForm->ShowCard();
  // Read by the check at the top and by ListMouseMove, which hides the card once the pointer is
  // over another user.
  FHintUserID = UserID;
}

void TRoom3VclUserList::ListMouseMove(TvgVclVirtualTree*, int ID, int X, int Y) {
  const auto id = static_cast<Cardinal>(ID);
  if (!FTables.Users.HasUser(id)) return;
  if (FHintForm && FHintForm->Visible() && id != FHintUserID) FHintForm->Hide();
  const UnicodeString text = TooltipAt(id, X, Y);
  if (text.empty()) return;
  Tv2HintWindow& h = v2HintWindow();
  h.Setd2Hint(text);
  int x = 0, y = 0;
  plat::PointerPos(x, y);
  h.ShowHint(x, y);
}

UnicodeString TRoom3VclUserList::TooltipAt(Cardinal UserID, int X, int Y) const {
  TRoomUserInfo u;
  if (!FTables.Users.GetUser(UserID, u)) return {};
  // The left 20 pixels hold two icons: X 10, Y 5 names the VIP group, X 10, Y 30 the user group. Y
  // 20 to 22 between them gives no text, and neither does a VIP type of 50 or below.
  if (X < kGroupIconRight && Y < kVipIconBottom)
    return u.VipType > kVipLevel ? FTables.Groups.GetGroupName(u.VipType) : UnicodeString();
  if (X < kGroupIconRight && Y > kUserIconTop) return FTables.Groups.GetGroupName(u.UserType);
  if (X >= kNickFirst && X <= kNickLast) return plat::FromUtf8(plat::RepairUtf8(u.NickName.view()));
  if (X >= kTitleColFirst && X <= kTitleColLast) return FTables.Users.GetFullTitle(UserID);
  return {};
}

// ---- Drawing ----------------------------------------------------------------------------

bool TRoom3VclUserList::FindTextHas(Cardinal UserID) const {
  auto* find = FSkin ? dynamic_cast<TvgTextBox*>(FSkin->E_Find) : nullptr;
  if (!find || find->Text().empty()) return false;
  // The box's text is searched for the id, so a text like 1001 1002 marks both users' rows.
  return find->Text().find(Dec(UserID)) != UnicodeString::npos;
}

std::uint32_t TRoom3VclUserList::TextColor(const TRoomUserInfo& U) const {
  const auto& colors = FTables.Session.ConfigMng->UserListColor;
  int group = -1;
  // Each step picks a group; one beyond the table leaves the pick as it is.
  auto pick = [&](Byte g) {
    if (g < kListColors && static_cast<std::size_t>(g) < colors.size()) group = g;
  };
  pick(U.UserType);
  if (U.RoomRole > 1) pick(U.RoomRole);
  // Picked again to override the role, so a role colours the name only for user types 0 and 1 or a
  // type without a colour. Titles and then VIP levels override in turn.
  if (U.UserType > 1) pick(U.UserType);
  if (U.TitleType >= kTitleFirst && U.TitleType <= kTitleLast) pick(U.TitleType);
  if (U.VipType > kVipLevel) pick(U.VipType);
  // Black when no step found a colour in the table.
  return group < 0 ? 0u : RgbOf(colors[static_cast<std::size_t>(group)]);
}

bool TRoom3VclUserList::DrawGif(plat::TBitmap32& Buffer, int X, int Y, plat::TBitmap32* Frame) {
  if (!Frame || Frame->Empty()) return false;
  // White is the frames' transparent colour.
  const plat::Rect clip = Buffer.ClipRect();
  // Clipped to the frame, the clip and the buffer, so both row pointers stay in range: at X -3
  // drawing starts at column 0 with the frame's column 3.
  const int x0 = std::max({X, clip.Left, 0}), y0 = std::max({Y, clip.Top, 0});
  const int x1 = std::min({X + Frame->Width, clip.Right, Buffer.Width});
  const int y1 = std::min({Y + Frame->Height, clip.Bottom, Buffer.Height});
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* src = Frame->Row(y - Y);
    std::uint32_t* dst = Buffer.Row(y);
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t px = src[x - X];
      // Pixels are copied whole, not blended: white and fully transparent ones are left out, the
      // others become opaque.
      if ((px & 0xFFFFFFu) != 0xFFFFFFu && (px >> 24) != 0) dst[x] = px | 0xFF000000u;
    }
  }
  // True tells that there was a picture, even if all of it was clipped away, so the icon rows step
  // on regardless.
  return true;
}

void TRoom3VclUserList::DrawRow(const Tv2PaintInfo& Info) {
  if (!Info.Buffer) return;
  plat::TBitmap32& b = *Info.Buffer;
  const auto id = static_cast<Cardinal>(Info.ID);
  TRoomUserInfo u;
  // A row whose user has left the table is not painted.
  if (!FTables.Users.GetUser(id, u)) return;
  const int frame = FTimer->Tag % kFrames;

  // 1. Background.
  std::uint32_t back = 0;
  // Selection wins over a search match, and a match over the alternating row colours.
  if (Info.IsSel) back = kSelColor;
  else if (FindTextHas(id)) back = kFindColor;
  else if (Info.Index % 2 != 0) back = kOddColor;
  else back = 0xFF000000u | (dm ? RgbOf(dm->MajorColor) : 0xFFFFFFu);
  b.Clear(back);

  // 2. Face.
  plat::TBitmap32* face = nullptr;
  if (PicMng && PicMng->GetFace(u.HeaderIndex, face) && face && !face->Empty())
    plat::StretchDraw(b, b.ClipRect(), kFaceRect, *face, face->BoundsRect(),
                      {plat::DrawMode::Blend, 255, plat::StretchFilter::Draft});

  // 3. Nickname and id.
  plat::Font32 font;
  font.Size = 9;
  // Hidden users, where they are listed at all, show in italics.
  font.Italic = u.Mystery != 0;
  font.Color = TextColor(u);
  plat::DrawText(b, b.ClipRect(), kTextX, kNickY, font, plat::FromUtf8(plat::RepairUtf8(u.NickName.view())));
  plat::DrawText(b, b.ClipRect(), kTextX, kIdY, font, Dec(u.UserID));

  // 4. The top icon row, right to left.
  int x = kIconRight;
  auto topIcon = [&](plat::TBitmap32* f) {
    // Moves left only after a picture was found, so missing icons leave no gap.
    if (DrawGif(b, x, kTopIconY, f)) x -= kIconStep;
  };
  if (u.TitleSlots[2] == kTitleStar) topIcon(Gif(&TPicMng::GetSGif, u.GiftStarID, frame));
  if (u.TitleSlots[0] == kTitleU3) topIcon(Gif(&TPicMng::GetU3Gif, kTitleU3, frame));
  if (u.TitleSlots[1] == kTitleA || u.TitleSlots[1] == kTitleB)
    topIcon(Gif(&TPicMng::GetU3Gif, u.TitleSlots[1], frame));
  for (Byte g : u.IconGroups)
    if (g != 0) topIcon(Gif(&TPicMng::GetUGif, g, frame));

  // 5. Level icon.
  if (Gif(&TPicMng::GetUGif, u.UserType, frame)) {
    plat::TBitmap32* level = nullptr;
    // The user type needs a picture for any icon to appear. VIP types below 50 show it, those
    // above 50 show their own; exactly 50, or a VIP type equal to the user type, draws nothing.
    if (u.VipType < kVipLevel) level = Gif(&TPicMng::GetUGif, u.UserType, frame);
    else if (u.VipType > kVipLevel && u.VipType != u.UserType) level = Gif(&TPicMng::GetUGif, u.VipType, frame);
    DrawGif(b, kLevelIconX, kLevelIconY, level);
  }

  // 6. The second icon row: microphone, then role.
  x = kIconRight;
  auto draw = [&](const plat::TBitmap32* p) {
    if (!p || p->Empty()) return;
    b.Draw(x, kSecondIconY, *p);
    x -= kIconStep;
  };
  if (PicMng) {
    // The states not named here, such as 0, 1 and 9, show no microphone, and the role icon takes
    // the rightmost place.
    if (u.MicState >= 2 && u.MicState <= 4) draw(PicMng->Mic1.get());
    else if (u.MicState >= 5 && u.MicState <= 8) draw(PicMng->Mic2.get());
    else if (u.MicState == 10) draw(PicMng->Mic3.get());
  }
  if (u.RoomRole != 0) {
    const std::size_t second = u.MngIconIndex == 0 ? 0 : 1;
    if (u.RoomRole == kRoleOp5) {
      draw(&FOpIcons[second]);
    } else if (u.RoomRole == kRoleOp6) {
      // FOpIcons holds the role 5 pair, then the role 6 pair: role 6 with a nonzero MngIconIndex
      // takes 2 + 1 = 3, op_6_1.png.
      draw(&FOpIcons[2 + second]);
    } else {
      Byte v = 0;
      // The first match decides: user type 2 comes before the role, and MngType counts only for
      // roles 1 to 4. Role 14 gets no icon unless the user type is 2.
      if (u.UserType == 2) v = 2;
      else if (u.RoomRole > 4) v = u.RoomRole;
      else if (u.MngType == 1) v = 3;
      else if (u.MngType == 2) v = 4;
      if (v != kNoRoleIcon && DrawGif(b, x, kSecondIconY, Gif(&TPicMng::GetU3Gif, v, frame))) x -= kIconStep;
    }
  }

  // 7. Seal.
  plat::TBitmap32* seal = nullptr;
  // Seal ids start above kSealBase in the packets' numbering, so the base is taken off for the
  // lookup. The picture is placed from the right edge by its own width.
  if (u.SealID > 0 && PicMng && PicMng->GetSeal(static_cast<Integer>(u.SealID) - kSealBase, seal) && seal &&
      !seal->Empty())
    b.Draw(b.Width - seal->Width - kSealRightGap, kSealY, *seal);
}

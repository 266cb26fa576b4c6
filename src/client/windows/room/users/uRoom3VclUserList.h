// The room's three user lists: all users (List_User, tab Tab_User), the
// managers (List_Mng, tab Tab_Mng) and the microphone order (List_Mic, tab
// Tab_Mic). The part keeps them in step with the room packets (the room
// window has updated the user table before a packet reaches it), draws
// every row itself, animates the rows' icons on a 150 ms timer, shows the
// tooltips and the user card, and opens the user menu.
//
// Order of the first two lists: by the smallest sort index of the user's
// four groups, then the sort index of the user type, of the VIP type, of
// the room role, then the user id. A new user goes before the first row he
// sorts before; a scan for that row stops at a row whose user the table no
// longer knows (the new row is then appended). Each row's key is kept, by
// user id, and renewed when the user's state changes (31015, 31018); while
// the rows stand in the order of their kept keys (ids make them unique) a
// binary search finds the same row as the scan, else the scan itself runs.
// A 31015 keeps a listed user where he is, so it may leave rows out of
// order; a scan that finds them in order again goes back to the search.
// Rows leave by id, without looking up their place.
//
// The part also keeps, in order, the calls the room window makes of it
// (see uRoomPart.h). GUI thread only.
#pragma once

#include <array>
#include <compare>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bitmap32.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "uRoomPart.h"

class TfrmUserHintForm;
class TvgVclVirtualTree;
class TvgVisualObject;
struct TRoomUserInfo;
struct Tv2PaintInfo;

class TRoom3VclUserList : public TRoomSkinPart {
 public:
  static constexpr Cardinal kTickMs = 150;
  static constexpr int kFrames = 6;  // frames of an animated icon
  static constexpr int kListRowHeight = 48;  // rows of the room's user list (31012)
  static constexpr int kRowHeight = 44;      // every other row
  // The microphone order record has room for this many ids.
  static constexpr Cardinal kMicOrderMax = 80;
  // Room right: seeing hidden users.
  static constexpr Cardinal kRightSeeHidden = 23;
  // The configured list colours cover groups 0..199.
  static constexpr int kListColors = 200;
  // Row layout.
  static constexpr int kIconRight = 168;  // the icon rows run leftwards from here
  static constexpr int kIconStep = 17;
  static constexpr int kTopIconY = 5, kSecondIconY = 26;
  static constexpr int kLevelIconX = 2, kLevelIconY = 15;
  static constexpr plat::Rect kFaceRect{20, 9, 50, 39};
  static constexpr int kTextX = 52, kNickY = 9, kIdY = 27;
  static constexpr int kSealRightGap = 36, kSealY = 10;
  static constexpr int kSealBase = 200;  // seal ids count from 201
  static constexpr int kFaceClickLast = 57;  // a left click at x 1..57 shows the card
  static constexpr int kMenuBelow = 10;      // the user menu opens this far below the pointer
  // Backgrounds (0xAARRGGBB).
  static constexpr std::uint32_t kSelColor = 0xFFF2DBBBu;   // 242, 219, 187
  static constexpr std::uint32_t kFindColor = 0xFFFCE092u;  // 252, 224, 146
  static constexpr std::uint32_t kOddColor = 0xFFEFF8FFu;   // 239, 248, 255

  // The sort key of a user in the first two lists.
  struct TSortKey {
    Byte MinSort = 0, UserSort = 0, VipSort = 0, RoleSort = 0;
    Cardinal UserID = 0;
    auto operator<=>(const TSortKey&) const = default;
  };

  // Loads the operator pictures, makes the (disabled) animation timer,
  // binds the lists' events and the tabs' clicks, shows the users' tab.
  TRoom3VclUserList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclUserList() override;

  // Every room packet; 31012, 31013, 31014, 31015, 31018 and 31023 of
  // their exact lengths are handled, the rest ignored.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // Empties the users' and the managers' lists (not the microphone order).
  void ClearLists();
  void SelectUserTab() { ShowUserTab(); }
  void ShowUserTab();
  void ShowMngTab();
  // Selects the user's row in List_User.
  void SelectUser(Cardinal UserID);
  // A user the lists show: known, and the own user, or not hidden, or the
  // own user may see hidden users (room right 23).
  bool IsListed(Cardinal UserID) const;

  // The sort key of a known user (false for an unknown one).
  bool KeyOf(Cardinal UserID, TSortKey& Key) const;
  // The colour (0xRRGGBB) of a user's text: the list colour of the last
  // group the rule picks; a group beyond the table is passed over.
  std::uint32_t TextColor(const TRoomUserInfo& User) const;
  // The tooltip at (X, Y) of the user's row; empty for none.
  UnicodeString TooltipAt(Cardinal UserID, int X, int Y) const;
  // Draws a row into Info's bitmap.
  void DrawRow(const Tv2PaintInfo& Info);

  // ---- For the room window's tests.
  TvgVclVirtualTree* UserTree() const { return Tree(FUsers); }
  TvgVclVirtualTree* MngTree() const { return Tree(FMngs); }
  TvgVclVirtualTree* MicTree() const { return Tree(FMics); }
  TsTimer& Timer() { return *FTimer; }
  // The user whose card was shown last (0 before), and the card (null
  // before its first use).
  Cardinal HintUserID() const { return FHintUserID; }
  TfrmUserHintForm* HintForm() const { return FHintForm.get(); }
  // Whether the users' and managers' lists are known to stand in the order
  // of their kept keys (binary search), or may not (the scan).
  bool UserListOrdered() const { return FUsers.Ordered; }
  bool MngListOrdered() const { return FMngs.Ordered; }

 private:
  // One list with the keys of its rows (the first two lists), row by row.
  struct TList {
    TvgVisualObject* Host = nullptr;
    std::unordered_map<Cardinal, TSortKey> Keys;  // of every row, by user id
    // The rows stand in the order of their keys. A key renewed out of
    // order clears it; a scan that finds the rows in order again sets it.
    bool Ordered = true;
  };
  static TvgVclVirtualTree* Tree(const TList& L);

  void BindList(TList& L, const char16_t* TreeName);
  void AddUser(TList& L, Cardinal UserID, int Height);
  void RemoveUser(TList& L, Cardinal UserID);
  void ClearList(TList& L);
  // The user's row takes the key the table gives now.
  void RenewKey(TList& L, Cardinal UserID);
  // Where a new key goes: binary search over ordered keys, else the scan.
  int InsertionPoint(const TList& L, const TSortKey& Key) const;
  const TSortKey& RowKey(const TList& L, int Index) const;
  bool InOrder(const TList& L) const;
  void RefreshCaptions();
  // Tab_User or Tab_Mng active, its list shown, the other hidden.
  void ApplyTab(TvgVisualObject* Tab);

  void DoUsers(const Byte* Data, Integer Len, int Height);  // 31012, 31013
  void DoUserLeft(const Byte* Data, Integer Len);           // 31014
  void DoUserState(const Byte* Data, Integer Len);          // 31015
  void DoUserStateSet(const Byte* Data, Integer Len);       // 31018
  void DoMicOrder(const Byte* Data, Integer Len);           // 31023

  void OnTick(TsTimer* Sender);
  void ListMouseDown(TvgVclVirtualTree* Sender, int Index, int ID, bool Right, int X);
  void ListMouseMove(TvgVclVirtualTree* Sender, int ID, int X, int Y);
  void ShowUserHint(Cardinal UserID, TvgVclVirtualTree* Sender, int Index);
  bool FindTextHas(Cardinal UserID) const;
  // Draws a GIF frame with white left out; false when there is none.
  static bool DrawGif(plat::TBitmap32& Buffer, int X, int Y, plat::TBitmap32* Frame);

  TList FUsers, FMngs, FMics;
  std::unique_ptr<TsTimer> FTimer;
  Cardinal FHintUserID = 0;
  std::unique_ptr<TfrmUserHintForm> FHintForm;
  // icon\op_5_0.png, op_5_1.png, op_6_0.png, op_6_1.png (empty when missing)
  std::array<plat::TBitmap32, 4> FOpIcons;
};

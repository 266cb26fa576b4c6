// The scene framework's owner-drawn lists: an id list (one row per item,
// rows drawn by the window's code, selection by id, the row under the
// pointer tracked as hot) and an icon grid (rows of up to 20 cells, each
// an item with id, tag, text and hint). Each is a borderless panel holding
// a virtual tree that fills it.
//
// Rows are found by id through an index (id to rows in order), never by a
// scan. The selected and hot rows a Remove or Clear deletes are forgotten
// with them: Selected_Index reads -1, while Selected_ID keeps the id last
// selected. GUI thread only; an event handler may not free the list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bitmap32.h"
#include "forms.h"
#include "types.h"
#include "vg_input.h"
#include "vtree.h"

// The lists' own text: size 9 of the default face, in rgb (0xRRGGBB).
plat::Font32 vgListFont(std::uint32_t rgb);

// Node data of an id list.
struct TvListItem {
  int ID = 0;
  UnicodeString Str;
  int Tag = 0;
  int OldHeith = 0;  // kept for the row's owner, not used here
};

// What the row-drawing event gets.
struct Tv2PaintInfo {
  int Index = -1;
  int ID = 0;
  int Tag = 0;
  bool IsHot = false;
  bool IsSel = false;
  bool IsExpanded = false;
  UnicodeString Str;
  plat::TBitmap32* Buffer = nullptr;
};

// Whether Add may give a second row the id of one that exists.
enum class TvSameID { Refuse, Allow };

class TvgVclVirtualTree : public plat::Control {
 public:
  using TDrawItemEvent = std::function<void(TvgVclVirtualTree* Sender, int AIndex, int AID, const UnicodeString& AStr,
                                            plat::TBitmap32& ABuffer)>;
  using TDrawItem3Event = std::function<void(TvgVclVirtualTree* Sender, const Tv2PaintInfo& AInfo)>;
  using TListMouseDownEvent = std::function<void(TvgVclVirtualTree* Sender, int AIndex, int AID, TMouseButton Button,
                                                 TShiftState Shift, int X, int Y)>;
  using TListMouseMoveEvent =
      std::function<void(TvgVclVirtualTree* Sender, int AIndex, int AID, TShiftState Shift, int X, int Y)>;
  using THotItemChangedEvent = std::function<void(TvgVclVirtualTree* Sender, int AID, const plat::Rect& ARect)>;
  using TNotify = std::function<void(TvgVclVirtualTree* Sender)>;
  // Pops a menu up at a screen point.
  using TPopupAt = std::function<void(int ScreenX, int ScreenY)>;

  TvgVclVirtualTree();
  ~TvgVclVirtualTree() override;

  // Appends a row of that height; with TvSameID::Refuse nothing happens
  // when a row with that id exists.
  void Add(int AID, const UnicodeString& AStr, int AHeight, TvSameID AEnableSameID);
  // Inserts a row before row P (clamped to the ends), unless a row with
  // that id exists.
  void Insert(int P, int AID, const UnicodeString& AStr, int AHeight);
  void Remove(int AID);
  void Clear();
  // The first row in order whose id matches; -1 when none.
  int Find(int AID) const;

  int RowCount() const { return _Tree.RowCount(); }
  int RowID(int AIndex) const;  // 0 outside
  const TvListItem* RowData(int AIndex) const;

  int GetSelected_ID() const { return _SelData.ID; }
  void SetSelected_ID(int Value);
  int GetSelected_Index() const { return _SelNode ? _SelNode->Index() : -1; }
  void SetSelected_Index(int Value);
  int HotIndex() const { return _HotNode ? _HotNode->Index() : -1; }

  const UnicodeString& GetColor_Back() const { return FColor_Back; }
  void SetColor_Back(const UnicodeString& Value);
  const UnicodeString& GetColor_Sel() const { return FColor_Sel; }
  void SetColor_Sel(const UnicodeString& Value);

  // The inner tree, named so that windows can tell lists apart.
  plat::VirtualTree& Tree() { return _Tree; }
  const UnicodeString& TreeName() const { return FTreeName; }
  void SetTreeName(const UnicodeString& n) { FTreeName = n; }

  TDrawItemEvent OnDrawItem;
  TDrawItem3Event OnDrawItem3;
  TListMouseDownEvent OnListMouseDown;
  TListMouseMoveEvent OnListMouseMove;
  THotItemChangedEvent OnListHotItemChanged;
  TNotify OnV2MouseLeave;
  TPopupAt PopupMenu;

 private:
  struct Row : plat::TreeRow {
    TvListItem Data;
  };
  Row* RowAt(int i) const { return static_cast<Row*>(_Tree.Row(i)); }
  Row* FindRow(int AID) const;
  void Index(Row* r);
  void Unindex(Row* r);
  void AddRow(int at, int AID, const UnicodeString& AStr, int AHeight);

  void TreeDraw(plat::TreeRow* row, const plat::Rect& cell, plat::TBitmap32& buffer);
  void TreeMouseDown(plat::MouseButton b, unsigned shift, int x, int y);
  void TreeMouseMove(unsigned shift, int x, int y);
  void TreeMouseLeave();

  UnicodeString FColor_Back = u"#FFFFFFFF";
  UnicodeString FColor_Sel = u"#CCCCCCFF";
  plat::VirtualTree _Tree;
  Row* _SelNode = nullptr;
  TvListItem _SelData;
  std::uint32_t _BackColor = 0xFFFFFFFFu;
  std::uint32_t _SelColor = 0xFFCCCCCCu;
  Row* _HotNode = nullptr;
  TvListItem _HotData;
  UnicodeString FTreeName;
  // id -> its rows, in no particular order (the first in order is the one
  // with the lowest index)
  std::unordered_map<int, std::vector<Row*>> FById;
};

// ---- icon grid ----------------------------------------------------------------------------

// An item of an icon grid.
struct TItemData {
  int ID = 0;
  int Tag = 0;
  UnicodeString Text;
  UnicodeString Hint;
};

// The hint of an item, a type of its own so that it cannot change place
// with the text in a call.
struct TvItemHint {
  explicit TvItemHint(UnicodeString h) : Text(std::move(h)) {}
  UnicodeString Text;
};

struct TIconViewPaintInfo {
  int Index = -1;
  int ID = 0;
  int Tag = 0;
  bool IsHot = false;
  bool IsSel = false;
  UnicodeString Text;
  int Column = 0;
  plat::Rect Rect;
  plat::TBitmap32* Buffer = nullptr;
};

class TvgVclIconView : public plat::Control {
 public:
  // A row holds at most this many items, one per column.
  static constexpr int kSlotsPerRow = 20;

  using TV2DrawItemEvent = std::function<void(TvgVclIconView* Sender, const TIconViewPaintInfo& AInfo)>;
  using TV2ItemEvent =
      std::function<void(TvgVclIconView* Sender, int AID, int ATag, const UnicodeString& AText)>;
  using TV2MouseDownEvent =
      std::function<void(TvgVclIconView* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, int AID,
                         int ATag, const UnicodeString& AText, const UnicodeString& AHint)>;

  TvgVclIconView();
  ~TvgVclIconView() override;

  void Add(int AID, int ATag, const UnicodeString& sText, const TvItemHint& sHint);
  void Clear();
  int ItemCount() const { return int(_List.size()); }
  int GetColumnCount() const { return _Tree.ColumnCount(); }
  // Columns of ItemWidth, clamped to a row's 20 slots; 0 lays the items
  // out one per row.
  void SetColumnCount(int Value);
  int GetItemWidth() const { return FItemWidth; }
  void SetItemWidth(int Value) { FItemWidth = Value; }
  int GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value) { FItemHeight = Value; }
  // The item in a row's slot; an all-zero item past the last.
  TItemData SlotItem(int ARow, int AColumn) const;
  const TItemData& SelItem() const { return _SelNodeData; }
  const TItemData& HotItem() const { return _HotNodeData; }
  // Forgets the hot item, so that the pointer's next move over any cell
  // reports it as hot again.
  void ForgetHot() { _HotNodeData = {}; }
  plat::VirtualTree& Tree() { return _Tree; }

  TV2DrawItemEvent OnV2DrawItem;
  TV2ItemEvent OnV2Click;
  TV2ItemEvent OnV2Hot;
  TV2MouseDownEvent OnV2MouseDown;

 private:
  struct GridRow : plat::TreeRow {
    int First = 0;  // index of the row's first item
  };
  void Rebuild();
  TItemData ItemAt(int x, int y) const;
  void TreeDraw(plat::TreeRow* row, int column, const plat::Rect& cell, plat::TBitmap32& buffer);

  plat::VirtualTree _Tree;
  int FItemHeight = 55;
  int FItemWidth = 80;
  TItemData _SelNodeData;
  TItemData _HotNodeData;
  std::vector<TItemData> _List;
};

// The layouts' owner-drawn lists and icon grids: skinned objects whose
// control, covering the object's rectangle, is one of the scene
// framework's lists.
//
//  - Tv2List: the id list as it is; its events are the control's (Obj()).
//  - Tv2VTListView: an id list with up to 21 columns; each row carries a
//    caption and 20 sub-items, shown one per column unless the window
//    draws the cells itself; the hot-row event gives the row's top and no
//    event comes when the pointer leaves.
//  - Tv2VTIconView and Tv2VirtualTreeView: icon grids whose cells the
//    window draws; a cell whose drawing fails is logged and drawn plain.
//    The icon view forgets its hot item when the pointer leaves (so coming
//    back on the same cell reports it again) and shows the hot item's hint
//    in the shared hint window; the tree view hints on every hot change and
//    reports no leaving.
//
// Controls are made with their object and freed with it. GUI thread only;
// an event handler may not free the object.
#pragma once

#include <array>
#include <functional>
#include <unordered_map>

#include "uv2Host.h"
#include "vg_vcltree.h"

class Tv2List : public Tv2RectHost<TvgVclVirtualTree> {
  VG_CLASS(Tv2List)
 public:
  explicit Tv2List(Tv2CustMng* AMng);

  const UnicodeString& Color_Back() const { return Obj().GetColor_Back(); }
  void SetColor_Back(const UnicodeString& v) { Obj().SetColor_Back(v); }
  const UnicodeString& Color_Sel() const { return Obj().GetColor_Sel(); }
  void SetColor_Sel(const UnicodeString& v) { Obj().SetColor_Sel(v); }
};

// ---- list with columns -------------------------------------------------------------------------

// A row of the list with columns.
struct TvVTListItem {
  static constexpr int kSubItems = 20;
  int ID = 0;
  UnicodeString Caption;
  int Tag = 0;
  std::array<UnicodeString, kSubItems> SubItems;
};

struct Tv2VTPaintInfo {
  const TvVTListItem* Data = nullptr;
  bool IsHot = false;
  bool IsSel = false;
  bool IsExpanded = false;
  int Column = 0;  // the cell being drawn
  plat::TBitmap32* Buffer = nullptr;
};

class Tv2VTListView : public Tv2RectHost<TvgVclVirtualTree> {
  VG_CLASS(Tv2VTListView)
 public:
  // The caption and the 20 sub-items, one column each.
  static constexpr int kMaxColumns = TvVTListItem::kSubItems + 1;
  static constexpr int kColumnWidth = 80;

  using TDrawItem3Event = std::function<void(Tv2VTListView* Sender, const Tv2VTPaintInfo& AInfo)>;
  using TListMouseDownEvent = std::function<void(Tv2VTListView* Sender, int AIndex, int AID, TMouseButton Button,
                                                 TShiftState Shift, int X, int Y)>;
  using TListMouseMoveEvent =
      std::function<void(Tv2VTListView* Sender, int AIndex, int AID, TShiftState Shift, int X, int Y)>;
  using THotItemChangedEvent = std::function<void(Tv2VTListView* Sender, int AID, int ATop)>;

  explicit Tv2VTListView(Tv2CustMng* AMng);
  ~Tv2VTListView() override;

  void Add(int AID, const UnicodeString& ACaption, int AHeight, TvSameID AEnableSameID);
  void Insert(int P, int AID, const UnicodeString& ACaption, int AHeight);
  void Remove(int AID);
  void Clear();
  int Find(int AID) const { return Obj().Find(AID); }
  int RowCount() const { return Obj().RowCount(); }
  // Row i's item; null outside.
  TvVTListItem* Item(int AIndex);
  int GetSelected_ID() const { return Obj().GetSelected_ID(); }
  void SetSelected_ID(int v) { Obj().SetSelected_ID(v); }
  int GetSelected_Index() const { return Obj().GetSelected_Index(); }
  void SetSelected_Index(int v) { Obj().SetSelected_Index(v); }

  int ColumnCount() const { return FColumnCount; }
  // Columns of 80 pixels, at most 21 (0: a row is one cell).
  void SetColumnCount(int v);

  const UnicodeString& Color_Back() const { return Obj().GetColor_Back(); }
  void SetColor_Back(const UnicodeString& v);
  const UnicodeString& Color_Sel() const { return Obj().GetColor_Sel(); }
  void SetColor_Sel(const UnicodeString& v);

  TDrawItem3Event OnDrawItem3;
  TListMouseDownEvent OnListMouseDown;
  TListMouseMoveEvent OnListMouseMove;
  THotItemChangedEvent OnListHotItemChanged;

 private:
  void DrawCell(plat::TreeRow* row, int column, plat::TBitmap32& buffer);

  // Each row's item, by the list's own row data (which carries the id and
  // the caption the list needs).
  std::unordered_map<const TvListItem*, TvVTListItem> FItems;
  std::uint32_t FBack = 0xFFFFFFFFu, FSel = 0xFFCCCCCCu;
  int FColumnCount = 0;
};

// ---- icon grids --------------------------------------------------------------------------------

// The shared part of the two icon grids.
class Tv2CustIconView : public Tv2RectHost<TvgVclIconView> {
 public:
  using TV2ItemEvent = std::function<void(Tv2CustIconView* Sender, int AID, int ATag, const UnicodeString& AText)>;
  using TV2MouseDownEvent =
      std::function<void(Tv2CustIconView* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, int AID,
                         int ATag, const UnicodeString& AText, const UnicodeString& AHint)>;

  void Add(int AID, int ATag, const UnicodeString& sText, const TvItemHint& sHint) {
    Obj().Add(AID, ATag, sText, sHint);
  }
  void Clear() { Obj().Clear(); }
  int ColumnCount() const { return Obj().GetColumnCount(); }
  void SetColumnCount(int v) { Obj().SetColumnCount(v); }
  int ItemWidth() const { return Obj().GetItemWidth(); }
  void SetItemWidth(int v) { Obj().SetItemWidth(v); }
  int ItemHeight() const { return Obj().GetItemHeight(); }
  void SetItemHeight(int v) { Obj().SetItemHeight(v); }

  TV2ItemEvent OnV2Click;
  TV2ItemEvent OnV2Hot;
  TV2MouseDownEvent OnV2MouseDown;

 protected:
  enum class Leave { Report, Silent };
  enum class HintOn { HintedOnly, EveryChange };
  Tv2CustIconView(Tv2CustMng* AMng, Leave leave, HintOn hint);
  ~Tv2CustIconView() override;
  // Draws one cell through the window's event; true when it did.
  virtual bool DrawCell(const TIconViewPaintInfo& AInfo) = 0;
};

class Tv2VTIconView : public Tv2CustIconView {
  VG_CLASS(Tv2VTIconView)
 public:
  using TV2DrawItemEvent =
      std::function<void(Tv2VTIconView* Sender, int AID, int ATag, const UnicodeString& AText, bool AIsSelected,
                         bool AIsHot, plat::TBitmap32& ABuffer, const plat::Rect& ARect)>;
  explicit Tv2VTIconView(Tv2CustMng* AMng);
  TV2DrawItemEvent OnV2DrawItem;

 protected:
  bool DrawCell(const TIconViewPaintInfo& AInfo) override;
};

class Tv2VirtualTreeView : public Tv2CustIconView {
  VG_CLASS(Tv2VirtualTreeView)
 public:
  using TV2DrawItemEvent =
      std::function<void(Tv2VirtualTreeView* Sender, int AID, int ATag, const UnicodeString& AText, bool AIsSelected,
                         plat::TBitmap32& ABuffer, const plat::Rect& ARect)>;
  explicit Tv2VirtualTreeView(Tv2CustMng* AMng);
  TV2DrawItemEvent OnV2DrawItem;

 protected:
  bool DrawCell(const TIconViewPaintInfo& AInfo) override;
};

/*
 * Adapts hosted lists and icon grids to skinned objects. Constructors hook the inner controls'
 * events and pass them on with the object as sender; destructors unhook them. The column list
 * keeps captions and sub-items in a table of its own, keyed by the inner list's row pointers, so
 * rows must be added and removed through the object to keep both in step. The icon grids share one
 * drawing path, which asks the derived class first and falls back to a plain cell, and their hover
 * events feed the shared hint window.
 */
#include "uv2VTree.h"

#include <algorithm>
#include <exception>
#include <string>

#include "log.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "uv2HintWindow.h"

// ---- id list -----------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2List, Tv2Base)
  P::Prop("Color_Back", &Self::Color_Back, &Self::SetColor_Back),
  P::Prop("Color_Sel", &Self::Color_Sel, &Self::SetColor_Sel),
VG_CLASS_END

Tv2List::Tv2List(Tv2CustMng* AMng) : Tv2RectHost(AMng, false, {10, 10, 200, 200}) {}

// ---- list with columns -------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2VTListView, Tv2Base)
  P::Prop("ColumnCount", &Self::ColumnCount, &Self::SetColumnCount),
  P::Prop("Color_Back", &Self::Color_Back, &Self::SetColor_Back),
  P::Prop("Color_Sel", &Self::Color_Sel, &Self::SetColor_Sel),
VG_CLASS_END

Tv2VTListView::Tv2VTListView(Tv2CustMng* AMng) : Tv2RectHost(AMng, false, {10, 10, 200, 200}) {
  TvgVclVirtualTree& list = Obj();
  list.Tree().OnDrawCell = [this](plat::VirtualTree*, plat::TreeRow* row, int column, const plat::Rect&,
                                  plat::TBitmap32& buffer) { DrawCell(row, column, buffer); };
  // the list reports no leaving
  list.Tree().OnMouseLeave = nullptr;
  list.OnListMouseDown = [this](TvgVclVirtualTree*, int AIndex, int AID, TMouseButton Button, TShiftState Shift,
                                int X, int Y) {
    // The handler is copied before the call, so it may replace or clear the event while it runs.
    // The other events here do the same.
    if (const auto h = OnListMouseDown) h(this, AIndex, AID, Button, Shift, X, Y);
  };
  list.OnListMouseMove = [this](TvgVclVirtualTree*, int AIndex, int AID, TShiftState Shift, int X, int Y) {
    if (const auto h = OnListMouseMove) h(this, AIndex, AID, Shift, X, Y);
  };
  list.OnListHotItemChanged = [this](TvgVclVirtualTree*, int AID, const plat::Rect& ARect) {
    if (const auto h = OnListHotItemChanged) h(this, AID, ARect.Top);
  };
  SetColumnCount(6);
}

// The list outlives this part of the object: it must not call back into it.
Tv2VTListView::~Tv2VTListView() {
  Obj().Tree().OnDrawCell = nullptr;
  Obj().OnListMouseDown = nullptr;
  Obj().OnListMouseMove = nullptr;
  Obj().OnListHotItemChanged = nullptr;
}

void Tv2VTListView::Add(int AID, const UnicodeString& ACaption, int AHeight, TvSameID AEnableSameID) {
  const int before = RowCount();
  Obj().Add(AID, ACaption, AHeight, AEnableSameID);
  // An unchanged count means the inner list took no new row, so there is nothing to key an entry
  // to.
  if (RowCount() == before) return;
  // The new row's index is the old count: with 3 rows before, it is row 3.
  TvVTListItem& item = FItems[Obj().RowData(before)];
  item.ID = AID;
  item.Caption = ACaption;
}

void Tv2VTListView::Insert(int P, int AID, const UnicodeString& ACaption, int AHeight) {
  const int before = RowCount();
  Obj().Insert(P, AID, ACaption, AHeight);
  if (RowCount() == before) return;
  // The position is clamped to find the new row: with 4 rows before, P = 9 looks at row 4 and P =
  // -2 at row 0.
  TvVTListItem& item = FItems[Obj().RowData(std::clamp(P, 0, before))];
  item.ID = AID;
  item.Caption = ACaption;
}

void Tv2VTListView::Remove(int AID) {
  // The entry goes first, while the row pointer that is its key can still be looked up. A leftover
  // entry could be matched to a later row at the same address.
  if (const TvListItem* row = Obj().RowData(Obj().Find(AID))) FItems.erase(row);
  Obj().Remove(AID);
}

void Tv2VTListView::Clear() {
  FItems.clear();
  Obj().Clear();
}

// Null means there is no such row, or the row has no entry in the table.
TvVTListItem* Tv2VTListView::Item(int AIndex) {
  const TvListItem* row = Obj().RowData(AIndex);
  if (!row) return nullptr;
  auto it = FItems.find(row);
  return it == FItems.end() ? nullptr : &it->second;
}

void Tv2VTListView::SetColumnCount(int v) {
  // The lower bound also keeps the conversion to size_t below from turning a negative count into a
  // huge one.
  const int n = std::clamp(v, 0, kMaxColumns);
  FColumnCount = n;
  Obj().Tree().SetColumns(std::vector<int>(std::size_t(n), kColumnWidth));
}

void Tv2VTListView::SetColor_Back(const UnicodeString& v) {
  Obj().SetColor_Back(v);
  // Kept here in parsed form as well, because DrawCell clears the cells itself.
  FBack = StrToColor32(plat::ToUtf8(v));
}

void Tv2VTListView::SetColor_Sel(const UnicodeString& v) {
  Obj().SetColor_Sel(v);
  FSel = StrToColor32(plat::ToUtf8(v));
}

void Tv2VTListView::DrawCell(plat::TreeRow* row, int column, plat::TBitmap32& buffer) {
  const TvVTListItem* item = Item(row->Index());
  if (!item) return;
  const bool sel = row->Index() == Obj().GetSelected_Index();
  // Cleared before any handler runs, so a handler draws over the right background.
  buffer.Clear(sel ? FSel : FBack);
  // A negative column is drawn as the first one.
  const int c = std::max(column, 0);
  if (const auto h = OnDrawItem3) {
    Tv2VTPaintInfo info;
    info.Data = item;
    info.IsHot = row->Index() == Obj().HotIndex();
    info.IsSel = sel;
    info.IsExpanded = row->Expanded;
    info.Column = c;
    info.Buffer = &buffer;
    h(this, info);
    return;
  }
  buffer.Font() = vgListFont(0);
  // Column 0 shows the caption and column 3 shows SubItems[2].
  buffer.Textout(0, 0, c == 0 ? item->Caption : item->SubItems[std::size_t(c - 1)]);
}

// ---- icon grids --------------------------------------------------------------------------------

Tv2CustIconView::Tv2CustIconView(Tv2CustMng* AMng, Leave leave, HintOn hint)
    : Tv2RectHost(AMng, false, {10, 10, 200, 200}) {
  TvgVclIconView& grid = Obj();
  grid.OnV2DrawItem = [this](TvgVclIconView* g, const TIconViewPaintInfo& info) {
    // Names the row's first item for the log: index 3 in a grid of 4 columns gives item 12. The
    // 64-bit product cannot overflow, and a column count of 0 counts as 1.
    const std::string first = std::to_string(std::int64_t(info.Index) * std::max(g->GetColumnCount(), 1));
    bool drawn = false;
    try {
      drawn = DrawCell(info);
    } catch (const std::exception& e) {
      // a cell that fails to draw is logged and drawn plain; the grid goes on
      Log(plat::FromUtf8("icon grid: row from item " + first + ": " + e.what()));
    } catch (...) {
      Log(plat::FromUtf8("icon grid: row from item " + first + " failed to draw"));
    }
    // False both when the derived class has no handler and when drawing threw; the clear below
    // then wipes whatever was half drawn.
    if (drawn) return;
    info.Buffer->Clear(info.IsSel ? 0xFFCCCCCCu : 0xFFFFFFFFu);
    info.Buffer->Font() = vgListFont(0xFF0000u);
    info.Buffer->Textout(0, 0, info.Text);
  };
  grid.OnV2Click = [this](TvgVclIconView*, int AID, int ATag, const UnicodeString& AText) {
    if (const auto h = OnV2Click) h(this, AID, ATag, AText);
  };
  grid.OnV2Hot = [this, hint](TvgVclIconView* g, int AID, int ATag, const UnicodeString& AText) {
    if (const auto h = OnV2Hot) h(this, AID, ATag, AText);
    const UnicodeString& text = g->HotItem().Hint;
    // With EveryChange an empty text goes through too: a request at a new point hides a showing
    // hint, and nothing opens in its place.
    if (hint == HintOn::HintedOnly && text.empty()) return;
    int x = 0, y = 0;
    plat::PointerPos(x, y);
    v2HintWindow().Setd2Hint(text);
    v2HintWindow().ShowHint(x, y);
  };
  grid.OnV2MouseDown = [this](TvgVclIconView* g, TMouseButton Button, TShiftState Shift, int X, int Y, int AID,
                              int ATag, const UnicodeString& AText, const UnicodeString& AHint) {
    if (const auto h = OnV2MouseDown) h(this, Button, Shift, X, Y, AID, ATag, AText, AHint);
    // Comes after the handler, so the repaint takes in what it changed.
    g->Tree().InvalidateAll();
  };
  if (leave == Leave::Silent) {
    grid.Tree().OnMouseLeave = nullptr;
  } else {
    grid.Tree().OnMouseLeave = [this](plat::VirtualTree*) {
      // Leaving is reported through OnV2Hot as id 0, tag 0 and an empty text, once the grid has
      // forgotten its hot item.
      Obj().ForgetHot();
      if (const auto h = OnV2Hot) h(this, 0, 0, UnicodeString());
    };
  }
}

// The base owns the grid, which therefore outlives this part; its hooks capture this object and
// must be gone by then.
Tv2CustIconView::~Tv2CustIconView() {
  TvgVclIconView& grid = Obj();
  grid.OnV2DrawItem = nullptr;
  grid.OnV2Click = nullptr;
  grid.OnV2Hot = nullptr;
  grid.OnV2MouseDown = nullptr;
  grid.Tree().OnMouseLeave = nullptr;
}

VG_CLASS_BEGIN(Tv2VTIconView, Tv2Base)
  P::Prop("ColumnCount", &Self::ColumnCount, &Self::SetColumnCount),
  P::Prop("ItemWidth", &Self::ItemWidth, &Self::SetItemWidth),
  P::Prop("ItemHeight", &Self::ItemHeight, &Self::SetItemHeight),
VG_CLASS_END

Tv2VTIconView::Tv2VTIconView(Tv2CustMng* AMng) : Tv2CustIconView(AMng, Leave::Report, HintOn::HintedOnly) {}

// Returning false makes the shared path draw the plain cell. An exception from the handler is
// caught and logged there.
bool Tv2VTIconView::DrawCell(const TIconViewPaintInfo& AInfo) {
  const auto h = OnV2DrawItem;
  if (!h) return false;
  h(this, AInfo.ID, AInfo.Tag, AInfo.Text, AInfo.IsSel, AInfo.IsHot, *AInfo.Buffer, AInfo.Rect);
  return true;
}

VG_CLASS_BEGIN(Tv2VirtualTreeView, Tv2Base)
  P::Prop("ColumnCount", &Self::ColumnCount, &Self::SetColumnCount),
  P::Prop("ItemWidth", &Self::ItemWidth, &Self::SetItemWidth),
  P::Prop("ItemHeight", &Self::ItemHeight, &Self::SetItemHeight),
VG_CLASS_END

Tv2VirtualTreeView::Tv2VirtualTreeView(Tv2CustMng* AMng)
    : Tv2CustIconView(AMng, Leave::Silent, HintOn::EveryChange) {}

// Works like the other grid's version, except that the handler is not told whether the item is
// hot.
bool Tv2VirtualTreeView::DrawCell(const TIconViewPaintInfo& AInfo) {
  const auto h = OnV2DrawItem;
  if (!h) return false;
  h(this, AInfo.ID, AInfo.Tag, AInfo.Text, AInfo.IsSel, *AInfo.Buffer, AInfo.Rect);
  return true;
}

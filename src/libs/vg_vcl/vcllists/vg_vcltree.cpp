/*
 * Implements two owner-drawn lists over an inner virtual tree, whose draw and mouse events the
 * constructors route into the list, which updates its selected and hot state and calls the
 * window's handlers. In the id list the tree owns the rows, while FById, _SelNode and _HotNode
 * hold plain pointers, so a row must leave these before the tree deletes it. The icon grid keeps
 * its items in _List and derives its rows from it. Handlers are copied to a local before the call,
 * so one may replace its own event while it runs.
 */
#include "vg_vcltree.h"

#include <algorithm>
#include <exception>
#include <string>

#include "log.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "vg_scene.h"

plat::Font32 vgListFont(std::uint32_t rgb) {
  plat::Font32 f;
  f.Size = 9;
  f.Color = rgb;
  return f;
}

// ---- id list ---------------------------------------------------------------------------------

TvgVclVirtualTree::TvgVclVirtualTree() {
  _Tree.SetParent(this);
  _Tree.SetAlign(plat::Control::Align::Client);
  _Tree.SetBackColor(_BackColor);
  _Tree.OnDrawCell = [this](plat::VirtualTree*, plat::TreeRow* row, int, const plat::Rect& cell,
                            plat::TBitmap32& buffer) { TreeDraw(row, cell, buffer); };
  _Tree.OnMouseDown = [this](plat::VirtualTree*, plat::MouseButton b, unsigned shift, int x, int y) {
    TreeMouseDown(b, shift, x, y);
  };
  _Tree.OnMouseMove = [this](plat::VirtualTree*, unsigned shift, int x, int y) { TreeMouseMove(shift, x, y); };
  _Tree.OnMouseLeave = [this](plat::VirtualTree*) { TreeMouseLeave(); };
}

// The tree is a member and is destroyed after this body; detaching it here happens while both
// panel and tree are still whole.
TvgVclVirtualTree::~TvgVclVirtualTree() { _Tree.SetParent(nullptr); }

// A lone row returns without its index being asked for; among several rows of one id the lowest
// index wins.
TvgVclVirtualTree::Row* TvgVclVirtualTree::FindRow(int AID) const {
  auto it = FById.find(AID);
  if (it == FById.end() || it->second.empty()) return nullptr;
  Row* first = it->second.front();
  if (it->second.size() == 1) return first;  // (asking for indexes settles the tree)
  for (Row* r : it->second)
    if (r->Index() < first->Index()) first = r;
  return first;
}

int TvgVclVirtualTree::Find(int AID) const {
  Row* r = FindRow(AID);
  return r ? r->Index() : -1;
}

int TvgVclVirtualTree::RowID(int AIndex) const {
  Row* r = RowAt(AIndex);
  return r ? r->Data.ID : 0;
}

const TvListItem* TvgVclVirtualTree::RowData(int AIndex) const {
  Row* r = RowAt(AIndex);
  return r ? &r->Data : nullptr;
}

// The row is filed under the id it has now. Data.ID must not change while the row is in the index,
// because Unindex looks it up by that same id.
void TvgVclVirtualTree::Index(Row* r) { FById[r->Data.ID].push_back(r); }

void TvgVclVirtualTree::Unindex(Row* r) {
  auto it = FById.find(r->Data.ID);
  if (it == FById.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
  // An id without rows leaves the map, so ids that come and go do not pile up in it.
  if (v.empty()) FById.erase(it);
}

void TvgVclVirtualTree::AddRow(int at, int AID, const UnicodeString& AStr, int AHeight) {
  auto row = std::make_unique<Row>();
  row->Height = AHeight;
  row->Data.ID = AID;
  row->Data.Str = AStr;
  // The tree takes ownership and hands back the plain pointer for the index. The casts from
  // TreeRow to Row elsewhere in this class rely on the tree holding rows of this type.
  Row* r = static_cast<Row*>(_Tree.Insert(at, std::move(row)));
  Index(r);
}

void TvgVclVirtualTree::Add(int AID, const UnicodeString& AStr, int AHeight, TvSameID AEnableSameID) {
  if (AEnableSameID == TvSameID::Refuse && FindRow(AID)) return;
  AddRow(RowCount(), AID, AStr, AHeight);
}

void TvgVclVirtualTree::Insert(int P, int AID, const UnicodeString& AStr, int AHeight) {
  if (FindRow(AID)) return;
  AddRow(P, AID, AStr, AHeight);
}

// Takes out one row per call: when several share the id, the first in order goes and the others
// stay findable.
void TvgVclVirtualTree::Remove(int AID) {
  Row* r = FindRow(AID);
  if (!r) return;
  // the selection and the hot row forget a row that goes
  if (_SelNode == r) _SelNode = nullptr;
  if (_HotNode == r) _HotNode = nullptr;
  // Must come before the tree's Remove, since Unindex still reads the row's id.
  Unindex(r);
  _Tree.Remove(r);
}

void TvgVclVirtualTree::Clear() {
  _SelNode = nullptr;
  _HotNode = nullptr;
  FById.clear();
  _Tree.Clear();
}

void TvgVclVirtualTree::SetSelected_ID(int Value) {
  if (Value == _SelData.ID) return;
  Row* r = FindRow(Value);
  // The old row is deselected while _SelNode still points at it; the next line overwrites that
  // pointer.
  if (_SelNode && _SelNode != r) _Tree.SetSelected(_SelNode, false);
  _SelNode = r;
  if (!r) return;
  _Tree.SetSelected(r, true);
  _Tree.ScrollIntoViewCentred(r->Index());
  _SelData = r->Data;
}

void TvgVclVirtualTree::SetSelected_Index(int Value) {
  Row* r = RowAt(Value);
  if (!r) return;
  for (int i = 0; i < RowCount(); ++i)
    if (RowAt(i)->Selected && RowAt(i) != r) _Tree.SetSelected(RowAt(i), false);
  _Tree.SetSelected(r, true);
}

void TvgVclVirtualTree::SetColor_Back(const UnicodeString& Value) {
  FColor_Back = Value;
  // The text is kept as given for the getter, and the pixel value is derived from it. As the
  // defaults show, alpha stands last in the text and first in the pixel: #CCCCCCFF goes with
  // 0xFFCCCCCC.
  _BackColor = StrToColor32(plat::ToUtf8(Value));
  _Tree.SetBackColor(_BackColor);
}

void TvgVclVirtualTree::SetColor_Sel(const UnicodeString& Value) {
  FColor_Sel = Value;
  _SelColor = StrToColor32(plat::ToUtf8(Value));
  _Tree.InvalidateAll();
}

void TvgVclVirtualTree::TreeDraw(plat::TreeRow* row, const plat::Rect&, plat::TBitmap32& buffer) {
  Row* r = static_cast<Row*>(row);
  // The background follows _SelNode, not the row's own Selected flag. The built-in text is drawn
  // just when neither draw event is set; with both set, OnDrawItem runs first and OnDrawItem3
  // draws over its result.
  buffer.Clear(r == _SelNode ? _SelColor : _BackColor);
  if (!OnDrawItem && !OnDrawItem3) {
    buffer.Font() = vgListFont(0);
    buffer.Textout(5, 5, r->Data.Str);
    return;
  }
  if (const auto h = OnDrawItem) h(this, r->Index(), r->Data.ID, r->Data.Str, buffer);
  if (const auto h = OnDrawItem3) {
    Tv2PaintInfo info;
    info.Index = r->Index();
    info.ID = r->Data.ID;
    info.Tag = r->Data.Tag;
    info.IsHot = r == _HotNode;
    info.IsSel = r == _SelNode;
    info.IsExpanded = r->Expanded;
    info.Str = r->Data.Str;
    info.Buffer = &buffer;
    h(this, info);
  }
}

void TvgVclVirtualTree::TreeMouseDown(plat::MouseButton b, unsigned shift, int x, int y) {
  const plat::TreeHit hit = _Tree.HitTest(x, y);
  Row* r = RowAt(hit.Row);
  // Any button moves the selection, and a press outside the rows gives a null row, which clears
  // _SelNode but leaves _SelData as it was.
  if (r != _SelNode) {
    _SelNode = r;
    _Tree.InvalidateAll();
  }
  if (!r) return;
  _SelData = r->Data;
  if (b == plat::MouseButton::Left) {
    // rows have no children: the flag only chooses the expanded drawing
    _Tree.SetExpanded(r, !r->Expanded);
    // Selected follows the flag just toggled: a first left click on a row turns both on, a second
    // turns both off, while _SelNode still points at the row.
    _Tree.SetSelected(r, r->Expanded);
  }
  if (const auto h = OnListMouseDown) h(this, r->Index(), r->Data.ID, vgButtonOf(b), vgShiftOf(shift), x, y);
  // Tested after OnListMouseDown has run, so that handler can still set or clear PopupMenu for
  // this press.
  if (b == plat::MouseButton::Right && PopupMenu) {
    int sx = 0, sy = 0;
    plat::PointerPos(sx, sy);
    PopupMenu(sx, sy);
  }
}

void TvgVclVirtualTree::TreeMouseMove(unsigned shift, int x, int y) {
  const plat::TreeHit hit = _Tree.HitTest(x, y);
  Row* r = RowAt(hit.Row);
  if (!r) {
    // Forgetting the row here makes a return to it count as a change, so it is reported as hot
    // again.
    _HotNode = nullptr;
    _HotData = {};
    return;
  }
  _HotData = r->Data;
  // Sent on each move over a row, with the position relative to that row: y 45 over a row whose
  // top is at 40 arrives as 5. The mouse-down event passes tree coordinates instead.
  if (const auto h = OnListMouseMove)
    h(this, r->Index(), r->Data.ID, vgShiftOf(shift), x - hit.RowRect.Left, y - hit.RowRect.Top);
  if (r == _HotNode) return;
  // Set before the event, so a handler that asks for HotIndex gets the new row.
  _HotNode = r;
  if (const auto h = OnListHotItemChanged) h(this, r->Data.ID, hit.RowRect);
  _Tree.InvalidateAll();
}

void TvgVclVirtualTree::TreeMouseLeave() {
  // Leaving the tree is reported as id 0 with an empty rectangle.
  if (const auto h = OnListHotItemChanged) h(this, 0, plat::Rect{});
  if (const auto h = OnV2MouseLeave) h(this);
}

// ---- icon grid ------------------------------------------------------------------------------

TvgVclIconView::TvgVclIconView() {
  _Tree.SetParent(this);
  _Tree.SetAlign(plat::Control::Align::Client);
  _Tree.OnDrawCell = [this](plat::VirtualTree*, plat::TreeRow* row, int column, const plat::Rect& cell,
                            plat::TBitmap32& buffer) { TreeDraw(row, column, cell, buffer); };
  _Tree.OnMouseMove = [this](plat::VirtualTree*, unsigned, int x, int y) {
    const TItemData item = ItemAt(x, y);
    // Cells are told apart by id, so moving between two items with the same id reports nothing. An
    // empty cell has id 0.
    if (item.ID == _HotNodeData.ID) return;
    _HotNodeData = item;
    if (const auto h = OnV2Hot) h(this, item.ID, item.Tag, item.Text);
    _Tree.InvalidateAll();
  };
  _Tree.OnNodeClick = [this](plat::VirtualTree*, const plat::TreeHit& hit) {
    if (hit.Column < 0) return;
    // Stored before the event, so the handler can read SelItem; a click on an empty slot stores
    // and reports an all-zero item.
    _SelNodeData = SlotItem(hit.Row, hit.Column);
    if (const auto h = OnV2Click) h(this, _SelNodeData.ID, _SelNodeData.Tag, _SelNodeData.Text);
    _Tree.InvalidateAll();
  };
  _Tree.OnMouseDown = [this](plat::VirtualTree*, plat::MouseButton b, unsigned shift, int x, int y) {
    const TItemData item = ItemAt(x, y);
    if (const auto h = OnV2MouseDown)
      h(this, vgButtonOf(b), vgShiftOf(shift), x, y, item.ID, item.Tag, item.Text, item.Hint);
  };
  _Tree.OnMouseLeave = [this](plat::VirtualTree*) {
    if (const auto h = OnV2Hot) h(this, 0, 0, UnicodeString());
  };
  SetColumnCount(6);
}

TvgVclIconView::~TvgVclIconView() { _Tree.SetParent(nullptr); }

// Each call rebuilds all rows, so the cost of filling the grid grows with the square of the item
// count.
void TvgVclIconView::Add(int AID, int ATag, const UnicodeString& sText, const TvItemHint& sHint) {
  _List.push_back({AID, ATag, sText, sHint.Text});
  Rebuild();
}

void TvgVclIconView::Clear() {
  _List.clear();
  Rebuild();
}

void TvgVclIconView::SetColumnCount(int Value) {
  const int n = std::clamp(Value, 0, kSlotsPerRow);
  // The item width is read here alone, so a new SetItemWidth shows after the next SetColumnCount.
  // A new item height takes effect at the next Rebuild.
  _Tree.SetColumns(std::vector<int>(std::size_t(n), FItemWidth));
  Rebuild();
}

void TvgVclIconView::Rebuild() {
  // No columns count as one, which also keeps the loop's step above zero. With 6 columns, 14 items
  // give three rows whose First is 0, 6 and 12.
  const int n = std::max(_Tree.ColumnCount(), 1);
  _Tree.BeginUpdate();
  _Tree.Clear();
  for (int i = 0; i < int(_List.size()); i += n) {
    auto row = std::make_unique<GridRow>();
    row->Height = FItemHeight;
    row->First = i;
    _Tree.Add(std::move(row));
  }
  _Tree.EndUpdate();
}

TItemData TvgVclIconView::SlotItem(int ARow, int AColumn) const {
  const auto* row = static_cast<const GridRow*>(_Tree.Row(ARow));
  const int n = std::max(_Tree.ColumnCount(), 1);
  if (!row || AColumn < 0 || AColumn >= n) return {};
  // With 6 columns, row 2 and column 1 give 12 + 1 = 13, the last of 14 items; column 2 gives 14
  // and so an empty item. The result is a copy, which stays valid if a handler changes the list.
  const std::size_t i = std::size_t(row->First) + std::size_t(AColumn);
  return i < _List.size() ? _List[i] : TItemData{};
}

TItemData TvgVclIconView::ItemAt(int x, int y) const {
  const plat::TreeHit hit = _Tree.HitTest(x, y);
  // Without columns a hit on a row means its single slot 0; off the rows, -1 makes SlotItem return
  // an empty item.
  return SlotItem(hit.Row, _Tree.ColumnCount() ? hit.Column : (hit.Row >= 0 ? 0 : -1));
}

void TvgVclIconView::TreeDraw(plat::TreeRow* row, int column, const plat::Rect& cell, plat::TBitmap32& buffer) {
  const int slot = column < 0 ? 0 : column;
  const TItemData item = SlotItem(row->Index(), slot);
  // The window's handler runs inside the tree's painting, so its exceptions are caught and logged
  // here instead of passing through the tree.
  try {
    if (const auto h = OnV2DrawItem) {
      TIconViewPaintInfo info;
      // This is the row's index, not the item's: the item's place in the list is Index times the
      // column count, plus Column.
      info.Index = row->Index();
      info.ID = item.ID;
      info.Tag = item.Tag;
      info.Text = item.Text;
      info.IsHot = item.ID == _HotNodeData.ID;
      info.IsSel = item.ID == _SelNodeData.ID;
      info.Column = slot;
      info.Rect = cell;
      info.Buffer = &buffer;
      h(this, info);
      return;
    }
    buffer.Clear(item.ID == _SelNodeData.ID ? 0xFFCCCCCCu : 0xFFFFFFFFu);
    buffer.Font() = vgListFont(0xFF0000u);
    buffer.Textout(0, 0, item.Text);
  } catch (const std::exception& e) {
    // a cell that fails to draw keeps what the buffer holds
    plat::LogLine(std::string("icon grid: a cell failed to draw: ") + e.what());
  } catch (...) {
    plat::LogLine("icon grid: a cell failed to draw");
  }
}

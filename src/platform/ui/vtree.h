// A virtual tree of our own: a flat list of rows of varying height, each
// with the owner's typed data (a TreeRow subclass), its own selected and
// expanded flags, optional columns, a hot row under the pointer, a
// vertical scroll bar and the wheel. Only the rows in view are drawn, each
// row (or each cell when there are columns) by the owner's callback into a
// bitmap of its size, which the tree then copies onto its face.
//
// Finding a row: by index in constant time, by its y in logarithmic time
// (prefix sums of the heights, brought up to date lazily from the first
// row that changed). A row knows its index, so an owner that indexes its
// rows by id maps ids to TreeRow pointers. Many changes cost one pass: a
// removed row leaves a hole that the next look at the rows closes, and the
// rows after a change are numbered again when asked.
//
// Ownership: the tree owns its rows; a removed row is freed at once (the
// owner forgets its pointers before calling Remove). GUI thread only. The
// tree is a drawn control on both backends: it paints into the form's
// picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap32.h"
#include "forms.h"

namespace plat {

class VirtualTree;

struct TreeRow {
  virtual ~TreeRow() = default;
  // The row's place in its tree; -1 before it is in one.
  int Index() const;
  int Height = 0;  // set through the tree once the row is in it
  bool Selected = false;
  bool Expanded = false;

 private:
  friend class VirtualTree;
  const VirtualTree* tree_ = nullptr;
  mutable int index_ = -1;  // its slot, right when the tree's row there is this one
};

struct TreeHit {
  int Row = -1;     // -1: no row under the point
  int Column = -1;  // -1: no column (none defined, or beyond the last)
  Rect RowRect;     // the row in the tree's client coordinates
  Rect CellRect;    // the cell, when a column was hit
};

class VirtualTree : public Control {
 public:
  // Width of the scroll bar at the right edge, shown when the rows do not
  // fit: as wide as the system's.
  static constexpr int kScrollBarWidth = 16;
  // Pixels one notch of the wheel scrolls.
  static constexpr int kWheelStep = 48;

  VirtualTree();
  ~VirtualTree() override;

  // ---- Rows ----
  int RowCount() const { return int(rows_.size()) - holes_; }
  TreeRow* Row(int index) const;  // nullptr outside
  // The row's index; -1 when it is not one of this tree's.
  int IndexOf(const TreeRow* row) const;
  // Adds the row at the end or before `at` (clamped); returns it.
  TreeRow* Add(std::unique_ptr<TreeRow> row);
  TreeRow* Insert(int at, std::unique_ptr<TreeRow> row);
  // Frees the row; the hot row forgets it.
  void Remove(TreeRow* row);
  void Clear();
  // Many changes in a row without a repaint each.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  void SetRowHeight(TreeRow* row, int h);
  void SetSelected(TreeRow* row, bool on);
  void SetExpanded(TreeRow* row, bool on);

  // ---- Columns (none: a row is one cell) ----
  int ColumnCount() const { return int(columns_.size()); }
  void SetColumns(const std::vector<int>& widths);
  int ColumnWidth(int c) const { return c >= 0 && c < ColumnCount() ? columns_[std::size_t(c)] : 0; }

  // ---- Geometry ----
  std::int64_t TotalHeight() const;
  // Top of the row in content coordinates (0 at the first row's top).
  std::int64_t RowTop(int index) const;
  // Client coordinates: the row under y (-1 when none) and the hit cell.
  TreeHit HitTest(int x, int y) const;
  Rect RowRect(int index) const;  // client coordinates
  // The content's y at the client's top.
  std::int64_t TopY() const { return top_; }
  void SetTopY(std::int64_t y);
  // Scrolls so that the row stands in the middle of the view (as far as
  // the ends allow).
  void ScrollIntoViewCentred(int index);
  // Width of the rows: the client less the scroll bar when it shows.
  int RowWidth() const;
  bool ScrollBarShown() const;

  // ---- Look ----
  std::uint32_t BackColor() const { return back_; }
  void SetBackColor(std::uint32_t argb);

  // ---- Owner drawing and events ----
  // Draws row `row`, column `column` (-1 without columns) into `buffer`
  // (the cell's size, cleared to the back colour); `cell` is where it
  // goes in client coordinates.
  using DrawCellEvent = std::function<void(VirtualTree* sender, TreeRow* row, int column, const Rect& cell,
                                           TBitmap32& buffer)>;
  using MouseEvent = std::function<void(VirtualTree* sender, MouseButton, unsigned shift, int x, int y)>;
  using MoveEvent = std::function<void(VirtualTree* sender, unsigned shift, int x, int y)>;
  using NotifyEvent = std::function<void(VirtualTree* sender)>;
  DrawCellEvent OnDrawCell;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MoveEvent OnMouseMove;
  NotifyEvent OnMouseLeave;
  // A click on the rows (a press and release on one cell).
  std::function<void(VirtualTree* sender, const TreeHit& hit)> OnNodeClick;
  // The hot row (under the pointer) changed; -1: none.
  int HotRow() const { return hot_ ? IndexOf(hot_) : -1; }

  // How many cells were drawn so far (benchmarks and tests).
  std::uint64_t CellsDrawn() const { return cellsDrawn_; }

  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override;
  void MouseDown(MouseButton, int x, int y, unsigned mods, ClickKind) override;
  void MouseUp(MouseButton, int x, int y, unsigned mods) override;
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseLeave() override;
  bool MouseWheel(int delta, int x, int y, unsigned mods) override;
  void Resize() override;

 private:
  // Rows from `from` on may have moved.
  void MovedFrom(int from) const {
    indexValidTo_ = std::min(indexValidTo_, from);
    topsValidTo_ = std::min(topsValidTo_, from);
  }
  // Closes the holes removals left.
  void Settle() const;
  // The row's place in rows_ as it stands (holes and all); -1: not there.
  int Slot(const TreeRow* row) const;
  void EnsureTops() const;
  void Changed();
  void ClampTop();
  Rect ThumbRect() const;
  void PaintScrollBar(Bitmap32& surface, int ox, int oy, const Rect& clip);
  void PaintRow(Bitmap32& surface, int ox, int oy, const Rect& clip, TreeRow* row, const Rect& rowRect);

  // Rows in order; null where a row was removed since the last Settle.
  mutable std::vector<std::unique_ptr<TreeRow>> rows_;
  mutable int holes_ = 0;
  mutable int firstHole_ = 0;  // meaningful while there are holes
  mutable std::vector<std::int64_t> tops_;  // tops_[i]: content y of row i; one more for the end
  mutable int topsValidTo_ = 0;             // tops_[0..topsValidTo_] are right
  mutable int indexValidTo_ = 0;            // rows before it know their slot
  std::int64_t total_ = 0;                  // the rows' heights together
  std::vector<int> columns_;
  std::int64_t top_ = 0;
  std::uint32_t back_ = 0xFFFFFFFFu;
  TreeRow* hot_ = nullptr;
  int updating_ = 0;
  TreeHit pressed_;
  bool draggingThumb_ = false;
  int thumbGrab_ = 0;
  TBitmap32 buffer_;
  std::uint64_t cellsDrawn_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plat

/*
 * Keeps a scrolling list of rows of differing heights, paints the cells in view through OnDrawCell
 * and turns pointer input into row and cell events. Positions are worked out lazily: Remove leaves
 * null slots in rows_ that Settle later closes up, and EnsureTops extends the running sums of
 * heights that painting and hit testing search. Code that uses a row index as a slot of rows_ must
 * therefore settle first. Changes to rows, heights or columns end in Changed, which clamps the
 * scroll position and repaints unless an update is open.
 */
#include "vtree.h"

#include <algorithm>

namespace plat {

namespace {
constexpr std::uint32_t kTrackColor = 0xFFF0F0F0u, kThumbColor = 0xFFC2C2C2u;
constexpr int kMinThumb = 12;
}  // namespace

// tops_[i] is the top of row i, and the entry after the last row is the total height. EnsureTops
// never writes entry 0, so it has to exist from the start.
VirtualTree::VirtualTree() { tops_.push_back(0); }

VirtualTree::~VirtualTree() { *alive_ = false; }

// Any index out of range gives null, so callers can pass the negative row of a missed hit test.
TreeRow* VirtualTree::Row(int index) const {
  Settle();
  return index >= 0 && index < RowCount() ? rows_[std::size_t(index)].get() : nullptr;
}

int TreeRow::Index() const { return tree_ ? tree_->IndexOf(this) : -1; }

int VirtualTree::IndexOf(const TreeRow* row) const {
  if (!row || row->tree_ != this) return -1;
  Settle();
  return Slot(row);
}

// Finds the row's place in rows_, with holes counted. The remembered index_ is believed only if
// that slot still holds the row; otherwise numbering resumes at indexValidTo_ and stops at the
// row, so later lookups carry on from there.
int VirtualTree::Slot(const TreeRow* row) const {
  const int known = row->index_;
  const int n = int(rows_.size());
  if (known >= 0 && known < n && rows_[std::size_t(known)].get() == row) return known;
  // Rows before indexValidTo_ know their slot, so this one lies after it:
  // number the rows up to it.
  for (int i = indexValidTo_; i < n; ++i) {
    // Moved on before the test, so the early return leaves the mark just past the row that was
    // numbered.
    indexValidTo_ = i + 1;
    if (TreeRow* r = rows_[std::size_t(i)].get()) {
      r->index_ = i;
      if (r == row) return i;
    }
  }
  return -1;
}

// Closes all holes in one pass, so a run of removals shifts the later rows once. With slots A,
// null, B, null, C and firstHole_ 1, the result is A, B, C.
void VirtualTree::Settle() const {
  if (!holes_) return;
  rows_.erase(std::remove(rows_.begin() + firstHole_, rows_.end(), nullptr), rows_.end());
  MovedFrom(firstHole_);
  holes_ = 0;
}

TreeRow* VirtualTree::Add(std::unique_ptr<TreeRow> row) { return Insert(RowCount(), std::move(row)); }

// Takes ownership; the returned pointer is only a view of the row. The position is clamped and a
// negative height becomes 0.
TreeRow* VirtualTree::Insert(int at, std::unique_ptr<TreeRow> row) {
  if (!row) return nullptr;
  at = std::clamp(at, 0, RowCount());
  row->Height = std::max(row->Height, 0);
  row->tree_ = this;
  total_ += row->Height;
  TreeRow* r = row.get();
  // The top of row at depends only on the rows before it, so tops_ stays right up to and including
  // that entry.
  topsValidTo_ = std::min(topsValidTo_, at);
  if (at == RowCount()) {
    // at the end, behind any holes: nothing moves
    row->index_ = int(rows_.size());
    // If every slot was numbered, this one is too, so a series of appends needs no renumbering.
    if (indexValidTo_ == row->index_) ++indexValidTo_;
    rows_.push_back(std::move(row));
  } else {
    // at counts rows without holes, so it matches a slot only after settling.
    Settle();
    row->index_ = at;
    rows_.insert(rows_.begin() + at, std::move(row));
    MovedFrom(at);
  }
  Changed();
  return r;
}

void VirtualTree::Remove(TreeRow* row) {
  if (!row || row->tree_ != this) return;
  if (pressed_.Row >= 0) Settle();  // the pressed row is known by its index
  const int slot = Slot(row);
  if (slot < 0) return;
  // These would otherwise keep referring to a row that is about to be freed.
  if (hot_ == row) hot_ = nullptr;
  if (pressed_.Row == slot) pressed_ = {};
  total_ -= row->Height;
  // The row goes now; the rows after it move up at the next look.
  rows_[std::size_t(slot)].reset();
  // firstHole_ has meaning only while there are holes, so the first removal sets it outright.
  // Removing slots 7 and then 3 leaves it at 3.
  firstHole_ = holes_ ? std::min(firstHole_, slot) : slot;
  ++holes_;
  Changed();
}

void VirtualTree::Clear() {
  hot_ = nullptr;
  pressed_ = {};
  rows_.clear();
  holes_ = 0;
  MovedFrom(0);
  total_ = 0;
  top_ = 0;
  Changed();
}

// Updates nest: only the call that brings the count to 0 refreshes the view, and a surplus call
// does nothing.
void VirtualTree::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) Changed();
}

void VirtualTree::SetRowHeight(TreeRow* row, int h) {
  const int at = IndexOf(row);
  if (at < 0 || row->Height == std::max(h, 0)) return;
  // Only the difference is added: a row going from 20 to 35 raises the total by 15. The row's own
  // top does not change, only those after it.
  total_ += std::max(h, 0) - row->Height;
  row->Height = std::max(h, 0);
  topsValidTo_ = std::min(topsValidTo_, at);
  Changed();
}

void VirtualTree::SetSelected(TreeRow* row, bool on) {
  if (!row || row->Selected == on) return;
  row->Selected = on;
  // Only this row is repainted. Inside an update that is skipped, because the closing Changed
  // repaints everything.
  if (!updating_) Invalidate(RowRect(IndexOf(row)));
}

void VirtualTree::SetExpanded(TreeRow* row, bool on) {
  if (!row || row->Expanded == on) return;
  row->Expanded = on;
  if (!updating_) Invalidate(RowRect(IndexOf(row)));
}

void VirtualTree::SetColumns(const std::vector<int>& widths) {
  columns_.clear();
  for (int w : widths) columns_.push_back(std::max(w, 0));
  Changed();
}

void VirtualTree::EnsureTops() const {
  Settle();
  const int n = RowCount();
  tops_.resize(std::size_t(n) + 1);
  // Resumes at the first entry out of date. Heights 20, 30 and 10 give the tops 0, 20, 50 and 60.
  for (int i = std::max(topsValidTo_, 0); i < n; ++i)
    tops_[std::size_t(i) + 1] = tops_[std::size_t(i)] + rows_[std::size_t(i)]->Height;
  topsValidTo_ = n;
}

std::int64_t VirtualTree::TotalHeight() const { return total_; }

// The index is clamped, and one equal to RowCount() gives the bottom of the last row.
std::int64_t VirtualTree::RowTop(int index) const {
  EnsureTops();
  return tops_[std::size_t(std::clamp(index, 0, RowCount()))];
}

void VirtualTree::Changed() {
  if (updating_) return;
  ClampTop();
  InvalidateAll();
}

void VirtualTree::ClampTop() {
  // Content 1000 high in a view of 300 can scroll to 700 at most; content that fits stays at 0.
  const std::int64_t most = std::max<std::int64_t>(TotalHeight() - Height(), 0);
  top_ = std::clamp<std::int64_t>(top_, 0, most);
}

void VirtualTree::SetTopY(std::int64_t y) {
  const std::int64_t old = top_;
  top_ = y;
  ClampTop();
  // Compared after clamping, so scrolling past an end that is already reached causes no repaint.
  if (top_ != old) InvalidateAll();
}

void VirtualTree::ScrollIntoViewCentred(int index) {
  // Besides checking the index, Row settles the holes, which makes the direct use of rows_ below
  // valid. A row at 500 of height 20 in a view of 300 has its middle at 510, giving a top of 360.
  if (!Row(index)) return;
  const std::int64_t mid = RowTop(index) + rows_[std::size_t(index)]->Height / 2;
  SetTopY(mid - Height() / 2);
}

bool VirtualTree::ScrollBarShown() const { return TotalHeight() > Height(); }

int VirtualTree::RowWidth() const { return std::max(Width() - (ScrollBarShown() ? kScrollBarWidth : 0), 0); }

// The result is in view coordinates, so a row above the view has a negative top. The 64-bit
// positions are limited to 2^30 either way so that they fit an int with room for a surface offset.
Rect VirtualTree::RowRect(int index) const {
  if (!Row(index)) return {};
  const std::int64_t y = RowTop(index) - top_;
  const std::int64_t h = rows_[std::size_t(index)]->Height;
  // rows far out of view are clamped; they are never drawn there
  const int t = int(std::clamp<std::int64_t>(y, -(1 << 30), 1 << 30));
  const int b = int(std::clamp<std::int64_t>(y + h, -(1 << 30), 1 << 30));
  return {0, t, RowWidth(), b};
}

TreeHit VirtualTree::HitTest(int x, int y) const {
  TreeHit hit;
  if (x < 0 || y < 0 || x >= RowWidth() || y >= Height()) return hit;
  EnsureTops();
  const std::int64_t cy = top_ + y;
  // the last row whose top is at or above cy
  auto it = std::upper_bound(tops_.begin(), tops_.begin() + RowCount(), cy);
  if (it == tops_.begin()) return hit;
  // Rows of height 0 share their top with the next row, and the search passes over them: with
  // heights 20, 0 and 30, cy = 20 gives row 2.
  const int i = int(it - tops_.begin()) - 1;
  if (cy >= tops_[std::size_t(i) + 1]) return hit;  // below the last row
  hit.Row = i;
  hit.RowRect = RowRect(i);
  int left = 0;
  // A point to the right of the last column still hits the row, but sets no column or cell
  // rectangle.
  for (int c = 0; c < ColumnCount(); ++c) {
    const int w = columns_[std::size_t(c)];
    if (x >= left && x < left + w) {
      hit.Column = c;
      hit.CellRect = {left, hit.RowRect.Top, left + w, hit.RowRect.Bottom};
      break;
    }
    left += w;
  }
  return hit;
}

void VirtualTree::SetBackColor(std::uint32_t argb) {
  if (argb == back_) return;
  back_ = argb;
  InvalidateAll();
}

void VirtualTree::Resize() { ClampTop(); }

// ---- painting ------------------------------------------------------------------------------

void VirtualTree::PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  // The dirty rectangle is in the control's coordinates. It is moved by the control's origin and
  // cut to both the control and the surface, so the fills below stay inside the pixel rows.
  const Rect clip = IntersectRect({dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy},
                                  IntersectRect({ox, oy, ox + Width(), oy + Height()},
                                                {0, 0, surface.Width, surface.Height}));
  if (clip.IsEmpty()) return;
  for (int y = clip.Top; y < clip.Bottom; ++y) std::fill(surface.Row(y) + clip.Left, surface.Row(y) + clip.Right, back_);
  EnsureTops();
  // the rows in view: from the one at the clip's top down to its bottom
  const std::int64_t first = top_ + (clip.Top - oy);
  auto it = std::upper_bound(tops_.begin(), tops_.begin() + RowCount(), first);
  int i = it == tops_.begin() ? 0 : int(it - tops_.begin()) - 1;
  const std::weak_ptr<bool> alive = alive_;
  for (; i < RowCount(); ++i) {
    const Rect rr = RowRect(i);
    if (rr.Top + oy >= clip.Bottom) break;
    if (rr.Bottom + oy <= clip.Top || rr.IsEmpty()) continue;
    PaintRow(surface, ox, oy, clip, rows_[std::size_t(i)].get(), rr);
    if (alive.expired()) return;
  }
  if (ScrollBarShown()) PaintScrollBar(surface, ox, oy, clip);
}

void VirtualTree::PaintRow(Bitmap32& surface, int ox, int oy, const Rect& clip, TreeRow* row, const Rect& rr) {
  // Without columns the row is drawn as one cell over its full width, reported to the handler as
  // column -1.
  const int cells = std::max(ColumnCount(), 1);
  int left = 0;
  for (int c = 0; c < cells; ++c) {
    const int w = ColumnCount() ? columns_[std::size_t(c)] : rr.Width();
    const Rect cell{left, rr.Top, std::min(left + w, rr.Right), rr.Bottom};
    left += w;
    const Rect onSurface = IntersectRect({cell.Left + ox, cell.Top + oy, cell.Right + ox, cell.Bottom + oy}, clip);
    if (onSurface.IsEmpty()) continue;
    if (!OnDrawCell) continue;
    // One buffer serves all cells and is resized only when the cell size changes.
    if (buffer_.Width != cell.Width() || buffer_.Height != cell.Height()) {
      if (!buffer_.SetSize(cell.Width(), cell.Height())) continue;
    }
    buffer_.ResetClipRect();
    buffer_.Clear(back_);
    ++cellsDrawn_;
    const auto draw = OnDrawCell;
    // The handler draws the whole cell even if only part of it is in view; the copy to the surface
    // is then limited to the visible part.
    draw(this, row, ColumnCount() ? c : -1, cell, buffer_);
    StretchDraw(surface, onSurface, {cell.Left + ox, cell.Top + oy, cell.Right + ox, cell.Bottom + oy}, buffer_,
                buffer_.BoundsRect(), DrawSettings{});
  }
}

Rect VirtualTree::ThumbRect() const {
  const std::int64_t total = TotalHeight();
  const int h = Height();
  if (total <= h || h <= 0) return {};
  // With a view of 300 and content of 1200 the thumb is 300 * 300 / 1200 = 75 high. Scrolled to
  // 450 of the possible 900, it sits at 225 * 450 / 900 = 112, rounded down.
  const int thumbH = std::max(kMinThumb, int(std::int64_t(h) * h / total));
  const std::int64_t range = total - h;
  const int y = int((std::int64_t(h - thumbH) * top_) / range);
  return {Width() - kScrollBarWidth, y, Width(), y + thumbH};
}

void VirtualTree::PaintScrollBar(Bitmap32& surface, int ox, int oy, const Rect& clip) {
  const Rect track = IntersectRect({ox + Width() - kScrollBarWidth, oy, ox + Width(), oy + Height()}, clip);
  for (int y = track.Top; y < track.Bottom; ++y) std::fill(surface.Row(y) + track.Left, surface.Row(y) + track.Right, kTrackColor);
  const Rect t = ThumbRect();
  const Rect thumb = IntersectRect({t.Left + ox + 2, t.Top + oy, t.Right + ox - 2, t.Bottom + oy}, clip);
  for (int y = thumb.Top; y < thumb.Bottom; ++y) std::fill(surface.Row(y) + thumb.Left, surface.Row(y) + thumb.Right, kThumbColor);
}

// ---- input ---------------------------------------------------------------------------------

void VirtualTree::MouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind) {
  // Presses on the scroll bar never reach OnMouseDown, and buttons other than the left do nothing
  // there.
  if (ScrollBarShown() && x >= Width() - kScrollBarWidth) {
    const Rect t = ThumbRect();
    if (b != MouseButton::Left) return;
    if (y >= t.Top && y < t.Bottom) {
      draggingThumb_ = true;
      // Remembers where the thumb was gripped, so that it does not jump to the pointer on the
      // first move.
      thumbGrab_ = y - t.Top;
    } else {
      SetTopY(top_ + (y < t.Top ? -Height() : Height()));  // a page up or down
    }
    return;
  }
  pressed_ = HitTest(x, y);
  if (const auto h = OnMouseDown) h(this, b, mods, x, y);
}

void VirtualTree::MouseUp(MouseButton b, int x, int y, unsigned mods) {
  // The release that ends a thumb drag is neither reported nor counted as a click.
  if (draggingThumb_) {
    draggingThumb_ = false;
    return;
  }
  const TreeHit was = pressed_;
  pressed_ = {};
  const std::weak_ptr<bool> alive = alive_;
  if (const auto h = OnMouseUp) h(this, b, mods, x, y);
  // OnMouseUp may have destroyed the tree, so this check comes before any member is used again.
  if (alive.expired() || b != MouseButton::Left || was.Row < 0) return;
  // Tested afresh because the handler may have scrolled. A click counts only when press and
  // release hit the same row and column.
  const TreeHit now = HitTest(x, y);
  if (now.Row == was.Row && now.Column == was.Column)
    if (const auto h = OnNodeClick) h(this, now);
}

void VirtualTree::MouseMove(int x, int y, unsigned mods) {
  if (draggingThumb_) {
    const Rect t = ThumbRect();
    const int span = Height() - t.Height();
    // Reverses the calculation in ThumbRect: with a span of 225 and a scroll range of 900, a thumb
    // top at 50 scrolls to 50 * 900 / 225 = 200. The check avoids dividing by zero when the thumb
    // fills the track.
    if (span > 0) SetTopY((std::int64_t(y - thumbGrab_) * (TotalHeight() - Height())) / span);
    return;
  }
  const TreeHit hit = HitTest(x, y);
  TreeRow* hot = Row(hit.Row);
  hot_ = hot;
  if (const auto h = OnMouseMove) h(this, mods, x, y);
}

void VirtualTree::MouseLeave() {
  hot_ = nullptr;
  if (const auto h = OnMouseLeave) h(this);
}

bool VirtualTree::MouseWheel(int delta, int, int, unsigned) {
  const std::int64_t old = top_;
  // A delta of 120 moves by one kWheelStep, and a positive delta scrolls up.
  SetTopY(top_ - std::int64_t(delta) * kWheelStep / 120);
  // Also true at either end of content taller than the view, where the position did not change.
  return top_ != old || TotalHeight() > Height();
}

}  // namespace plat

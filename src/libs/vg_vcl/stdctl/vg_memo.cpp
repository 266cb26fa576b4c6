/*
 * Lays out, scrolls and draws the text that the inherited text box stores and edits. Shown lines
 * are offset ranges into RawText(); Wrap() builds them lazily, once InvalidateLayout() has marked
 * them stale and ShownLines() or UpdateCaret() needs them. Keys, mouse points and the caret are
 * converted through those ranges and the cached character widths. PlaceBar(), ScrollTo() and
 * UpdateCaret() share the scroll position FOffsetY and pass it to the bar, whose OnChange leads
 * back to ScrollTo().
 */
#include "vg_memo.h"

#include <algorithm>
#include <cmath>

#include "vg_stdctl.h"
#include "vg_track.h"

VG_CLASS_BEGIN(TvgMemo, TvgTextBox)
  P::Object("Lines", &Self::Lines),
  P::Prop("WordWrap", &Self::WordWrap, &Self::SetWordWrap).Default(true),
VG_CLASS_END

namespace {
constexpr Single kWheelLines = 3;

// Breaks go between lines only, so an empty list and a list of one empty line both give an empty
// text.
UnicodeString JoinLines(const TvgWideStrings& lines) {
  UnicodeString r;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i) r += u'\n';
    r += lines.Strings(i);
  }
  return r;
}

// Line breaks of any kind become one "\n".
UnicodeString NormalizeBreaks(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      r += u'\n';
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}

char32_t CodePointAt(const UnicodeString& s, std::size_t i, std::size_t& next) {
  next = vgNextCharPos(s, i);
  // A step of two units means a valid surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600. A lone surrogate is returned as it is.
  if (next - i == 2) return 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
  return s[i];
}
}  // namespace

TvgMemo::TvgMemo(TComponent* AOwner) : TvgTextBox(AOwner), FLines(std::make_unique<TvgWideStringList>()) {
  SetWidth(200);
  SetHeight(100);
  FLines->OnChange = [this](TPersistent*) {
    // Without the guard, Changed() filling the list would assign the text again from inside its
    // own update.
    if (!FSyncing) AssignText(JoinLines(*FLines));
  };
  FVBar = new TvgScrollBar(nullptr);
  FVBar->SetStored(false);
  FVBar->SetLocked(true);
  FVBar->SetOrientation(vgVertical);
  FVBar->SetVisible(false);
  FVBar->OnChange = [this](TvgObject*) { ScrollTo(FVBar->Value()); };
  TvgTextBox::AddObject(FVBar);
}

TvgMemo::~TvgMemo() { FLines->OnChange = nullptr; }

void TvgMemo::AddObject(TvgObject* AObject) {
  TvgTextBox::AddObject(AObject);
  // A style just added would lie over the bar, so the bar is raised again.
  if (FVBar && AObject == ResourceLink()) FVBar->BringToFront();
}

void TvgMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  InvalidateLayout();
  UpdateCaret();
  Repaint();
}

void TvgMemo::Changed() {
  // The lines follow the text.
  FSyncing = true;
  FLines->SetText(RawText());
  FSyncing = false;
  TvgTextBox::Changed();
}

UnicodeString TvgMemo::PrepareInsert(const UnicodeString& s) { return NormalizeBreaks(s); }

void TvgMemo::InvalidateLayout() {
  TvgTextBox::InvalidateLayout();
  FWrapped = false;
}

void TvgMemo::StyleApplied() {
  FCharWidths.clear();
  InvalidateLayout();
  TvgTextBox::StyleApplied();
  PlaceBar();
}

void TvgMemo::Realign() {
  TvgTextBox::Realign();
  InvalidateLayout();
  PlaceBar();
}

// ---- Wrapping ----------------------------------------------------------------------------

Single TvgMemo::CharWidth(char32_t c) {
  auto it = FCharWidths.find(c);
  if (it != FCharWidths.end()) return it->second;
  TvgCanvas& cv = vgMeasureCanvas(this);
  // The canvas may be shared with other controls, so the font is set before each measurement. A
  // line's width is taken as the sum of these cached widths.
  cv.Font()->Assign(Font());
  UnicodeString s;
  if (c >= 0x10000) {
    s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    s += static_cast<char16_t>(c);
  }
  const Single w = c == u'\t' ? cv.TextWidth(u"    ") : cv.TextWidth(s);
  FCharWidths.emplace(c, w);
  return w;
}

// Cuts after the last space that fits or, without one, before the character that doesn't. With 10
// per character and 50 available, "abc defg" overflows at e and gives {0, 4} and {4, 8}. An empty
// text gives the one line {0, 0} and a trailing break adds an empty last line, so FShown is never
// empty afterwards and callers may index it.
void TvgMemo::Wrap() {
  FShown.clear();
  const UnicodeString& t = RawText();
  const Single avail = std::max<Single>(1, vgRectWidthOf(ContentRect()));
  std::size_t lineStart = 0;
  while (true) {
    std::size_t lineEnd = t.find(u'\n', lineStart);
    if (lineEnd == UnicodeString::npos) lineEnd = t.size();
    // Break the logical line into shown lines at spaces, or inside a word
    // longer than the line (CJK text has no spaces).
    std::size_t start = lineStart;
    while (true) {
      Single x = 0;
      std::size_t i = start, lastSpace = UnicodeString::npos;
      while (i < lineEnd) {
        std::size_t next;
        const char32_t c = CodePointAt(t, i, next);
        const Single w = CharWidth(c);
        // The test i > start lets a line take one character however narrow the view is; without it
        // the loop would push empty lines forever.
        if (FWordWrap && x + w > avail && i > start) break;
        x += w;
        if (c == u' ') lastSpace = next;
        i = next;
      }
      if (i >= lineEnd) {
        FShown.push_back({start, lineEnd});
        break;
      }
      const std::size_t cut = lastSpace != UnicodeString::npos && lastSpace > start ? lastSpace : i;
      FShown.push_back({start, cut});
      start = cut;
    }
    if (lineEnd >= t.size()) break;
    lineStart = lineEnd + 1;
  }
  // Set before PlaceBar(), whose changes to the bar can reach ScrollTo() and so ShownLines(); a
  // false flag there would start Wrap() again.
  FWrapped = true;
  PlaceBar();
}

const std::vector<TvgMemo::TLine>& TvgMemo::ShownLines() {
  if (!FWrapped) Wrap();
  return FShown;
}

int TvgMemo::LineOf(std::size_t Pos) {
  const std::vector<TLine>& lines = ShownLines();
  // The last line starting at or before Pos; a position at a wrap point
  // belongs to the line it starts.
  int lo = 0;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<std::size_t>(i)].Start <= Pos) lo = i;
    else break;
  }
  return lo;
}

Single TvgMemo::XOf(std::size_t Pos) {
  const TLine& l = ShownLines()[static_cast<std::size_t>(LineOf(Pos))];
  const UnicodeString& t = RawText();
  Single x = 0;
  for (std::size_t i = l.Start; i < Pos && i < l.End;) {
    std::size_t next;
    x += CharWidth(CodePointAt(t, i, next));
    i = next;
  }
  return x;
}

// The nearer edge of a character wins: with widths of 10, X 14 gives the position after the first
// character and 16 the one after the second. Line is clamped, which PosAtPoint() relies on for
// points above or below the text.
std::size_t TvgMemo::PosAtXInLine(int Line, Single X) {
  const std::vector<TLine>& lines = ShownLines();
  Line = std::clamp(Line, 0, static_cast<int>(lines.size()) - 1);
  const TLine& l = lines[static_cast<std::size_t>(Line)];
  const UnicodeString& t = RawText();
  Single x = 0;
  std::size_t i = l.Start;
  while (i < l.End) {
    std::size_t next;
    const Single w = CharWidth(CodePointAt(t, i, next));
    if (X < x + w / 2) break;
    x += w;
    i = next;
  }
  // A wrapped line's end is the next line's start: stay before a trailing space.
  if (i == l.End && l.End < t.size() && t[l.End] != u'\n' && i > l.Start && Line + 1 < static_cast<int>(lines.size()))
    i = vgPrevCharPos(t, i);
  return i;
}

std::size_t TvgMemo::PosAtPoint(Single X, Single Y) {
  const TvgRect area = ContentRect();
  const int line = static_cast<int>(std::floor((Y - area.Top + FOffsetY) / LineHeight()));
  return PosAtXInLine(line, X - area.Left);
}

// ---- Keys, scrolling and the caret -------------------------------------------------------

bool TvgMemo::LineKey(Word Key, bool Extend) {
  const int line = LineOf(CaretPos());
  const int count = static_cast<int>(ShownLines().size());
  switch (Key) {
    case 13:
      if (ReadOnly()) return true;
      ReplaceSelection(u"\n");
      FGoalX = -1;
      return true;
    case 38:  // Up
    case 40: {  // Down
      const int to = Key == 38 ? line - 1 : line + 1;
      if (FGoalX < 0) FGoalX = XOf(CaretPos());
      const Single goal = FGoalX;
      if (to < 0) MoveCaret(0, Extend);
      else if (to >= count) MoveCaret(RawText().size(), Extend);
      else MoveCaret(PosAtXInLine(to, goal), Extend);
      FGoalX = goal;  // kept across a run of Up and Down
      return true;
    }
    case 36:  // Home of the shown line
      MoveCaret(ShownLines()[static_cast<std::size_t>(line)].Start, Extend);
      FGoalX = -1;
      return true;
    case 35:  // End of the shown line
      MoveCaret(PosAtXInLine(line, 1e9f), Extend);
      FGoalX = -1;
      return true;
    default:
      FGoalX = -1;
      return false;
  }
}

void TvgMemo::PlaceBar() {
  if (!FVBar) return;
  const TvgRect area = ContentRect();
  // Counts FShown as it stands, since Wrap() itself ends here. While the layout is stale the
  // figures are provisional; the next Wrap() sets them again.
  const Single total = static_cast<Single>(FShown.size()) * LineHeight();
  const Single viewH = vgRectHeightOf(area);
  TvgRect bar{Width() - 16, 0, Width(), Height()};
  if (auto* part = vgStylePart<TvgVisualObject>(this, "vscrollbar")) {
    const TvgPoint tl = AbsoluteToLocal(part->LocalToAbsolute({0, 0}));
    const TvgPoint br = AbsoluteToLocal(part->LocalToAbsolute({part->Width(), part->Height()}));
    bar = {tl.X, tl.Y, br.X, br.Y};
  }
  FVBar->SetBounds(bar.Left, bar.Top, vgRectWidthOf(bar), vgRectHeightOf(bar));
  FVBar->SetVisible(total > viewH + 0.5f);
  FVBar->SetSmallChange(LineHeight());
  FVBar->SetMax(std::max(total, viewH));
  FVBar->SetViewportSize(viewH);
  FOffsetY = std::clamp<Single>(FOffsetY, 0, std::max<Single>(0, total - viewH));
  FVBar->SetValue(FOffsetY);
}

void TvgMemo::ScrollTo(Single Y) {
  // A NaN would pass through clamp and stick in FOffsetY.
  if (std::isnan(Y)) return;
  const Single total = static_cast<Single>(ShownLines().size()) * LineHeight();
  Y = std::clamp<Single>(Y, 0, std::max<Single>(0, total - vgRectHeightOf(ContentRect())));
  // Also ends the round trip through the bar's OnChange, which comes back with the value just
  // stored.
  if (Y == FOffsetY) return;
  FOffsetY = Y;
  FVBar->SetValue(Y);
  // The caret is moved directly, because UpdateCaret() would bring its line back into view and
  // undo the scroll.
  if (Caret() || IsFocused()) {
    const TvgRect area = ContentRect();
    const Single lh = LineHeight();
    SetCaretPos({area.Left + XOf(CaretPos()), area.Top + static_cast<Single>(LineOf(CaretPos())) * lh - FOffsetY});
  }
  Repaint();
}

void TvgMemo::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TvgControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || WheelDelta == 0) return;
  // One notch of 120 moves three lines, towards the start for a positive delta.
  ScrollTo(FOffsetY - static_cast<Single>(WheelDelta) / 120 * kWheelLines * LineHeight());
  Handled = true;
}

void TvgMemo::UpdateCaret() {
  if (!FWrapped) Wrap();
  const TvgRect area = ContentRect();
  const Single lh = LineHeight();
  const int line = LineOf(CaretPos());
  const Single top = static_cast<Single>(line) * lh;
  // Keep the caret's line in view.
  const Single viewH = vgRectHeightOf(area);
  Single off = FOffsetY;
  if (top < off) off = top;
  if (top + lh > off + viewH) off = top + lh - viewH;
  if (off != FOffsetY) {
    FOffsetY = std::max<Single>(0, off);
    FVBar->SetValue(FOffsetY);
    Repaint();
  }
  if (!Caret() && !IsFocused()) return;
  SetCaretSize({1, lh});
  SetCaretPos({area.Left + XOf(CaretPos()), area.Top + top - FOffsetY});
}

void TvgMemo::DrawText(TvgCanvas& cv, const TvgRect& area) {
  const std::vector<TLine>& lines = ShownLines();
  const UnicodeString& t = RawText();
  const Single lh = LineHeight();
  const std::uint32_t state = cv.SaveCanvas();
  cv.IntersectClipRect(area);
  const Single opacity = AbsoluteOpacity();
  const std::size_t a = std::min(CaretPos(), AnchorPos()), b = std::max(CaretPos(), AnchorPos());
  // Only the lines in view.
  const int first = std::max(0, static_cast<int>(FOffsetY / lh));
  const int last = std::min(static_cast<int>(lines.size()) - 1, static_cast<int>((FOffsetY + vgRectHeightOf(area)) / lh));
  // The selection, line by line.
  if (a != b && IsFocused()) {
    cv.Fill()->SetStyle(vgBrushSolid);
    cv.Fill()->SetSolidColor(SelectionColor());
    for (int i = first; i <= last; ++i) {
      const TLine& l = lines[static_cast<std::size_t>(i)];
      if (!(a < std::max(l.End, l.Start + 1) && b > l.Start)) continue;
      const Single y = area.Top + static_cast<Single>(i) * lh - FOffsetY;
      const Single x0 = XOf(std::max(a, l.Start)), x1 = b >= l.End ? XOf(l.End) + (b > l.End ? 4 : 0) : XOf(b);
      cv.FillRect({area.Left + x0, y, area.Left + x1, y + lh}, 0, 0, TvgCorners{}, opacity);
    }
  }
  // The lines in view as one text of their own breaks: one layout for all.
  UnicodeString shown;
  for (int i = first; i <= last; ++i) {
    const TLine& l = lines[static_cast<std::size_t>(i)];
    // A wrap point has no break in the text, so one is added here to keep the lines as Wrap() cut
    // them.
    if (i > first) shown += u'\n';
    shown.append(t, l.Start, l.End - l.Start);
  }
  if (!shown.empty()) {
    cv.Fill()->Assign(FontFill());
    cv.Font()->Assign(Font());
    const Single y = area.Top + static_cast<Single>(first) * lh - FOffsetY;
    const TvgRect r{area.Left, y, area.Right + 2, y + static_cast<Single>(last - first + 1) * lh};
    cv.FillText(r, r, shown, false, opacity, vgTextAlignNear, vgTextAlignNear);
  }
  cv.RestoreCanvas(state);
}

// The multi-line text box of the scene: the text box's editing, with lines
// (Lines, also the text joined by line breaks), word wrap to the content
// part's width, Enter breaking the line, Up and Down moving by shown line,
// and a vertical scroll bar on the style's "vscrollbar" part when the text
// is taller than the view. The caret position outlives the focus, so code
// can insert at it (SetSelText) while another control has the focus.
// GUI thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "vg_textbox.h"
#include "vg_widestrings.h"

class TvgScrollBar;

class TvgMemo : public TvgTextBox {
  VG_CLASS(TvgMemo)
 public:
  explicit TvgMemo(TComponent* AOwner);
  ~TvgMemo() override;

  // The lines of the text; changing them changes the text.
  TvgWideStringList* Lines() const { return FLines.get(); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TvgScrollBar* VScrollBar() const { return FVBar; }
  Single ScrollOffset() const { return FOffsetY; }
  void ScrollTo(Single Y);

  // A shown line: the text from Start up to End (a line break or the wrap).
  struct TLine {
    std::size_t Start, End;
  };
  const std::vector<TLine>& ShownLines();
  int LineOf(std::size_t Pos);

  std::size_t PosAtPoint(Single X, Single Y) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void AddObject(TvgObject* AObject) override;
  void StyleApplied() override;
  void Realign() override;

 protected:
  void Changed() override;
  UnicodeString PrepareInsert(const UnicodeString& s) override;
  bool LineKey(Word Key, bool Extend) override;
  void InvalidateLayout() override;
  void UpdateCaret() override;
  void DrawText(TvgCanvas& cv, const TvgRect& area) override;

 private:
  Single CharWidth(char32_t c);
  Single XOf(std::size_t Pos);          // in its shown line, from the line's start
  std::size_t PosAtXInLine(int Line, Single X);
  void Wrap();
  void PlaceBar();
  std::unique_ptr<TvgWideStringList> FLines;
  bool FSyncing = false;  // the lines are being set from the text
  bool FWordWrap = true;
  std::vector<TLine> FShown;
  bool FWrapped = false;
  std::unordered_map<char32_t, Single> FCharWidths;  // for the current font
  Single FOffsetY = 0;
  Single FGoalX = -1;  // the x that Up and Down keep
  TvgScrollBar* FVBar = nullptr;
};

// The one-line text box of the scene: typed and composed text, selection
// by keys and pointer, the clipboard, a length limit in characters, a
// password mask and a read-only mode. The text is drawn into the style's
// "content" part (clipped to it) with the selection in the colour of the
// style's "selection" part; the scene's caret marks the insertion point
// and is kept in view by scrolling the text sideways.
//
// OnKeyDown sees every key first and may take it (Key and KeyChar set to
// 0); OnChange fires after every change of the text, by the user or by
// code. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "vg_brush.h"
#include "vg_control.h"

class TvgTextBox : public TvgControl, public IvgTextControl {
  VG_CLASS(TvgTextBox)
 public:
  explicit TvgTextBox(TComponent* AOwner);
  ~TvgTextBox() override;

  // ---- Text ----
  UnicodeString GetText() const override { return FText; }
  // From code: the whole text is replaced (the length limit does not
  // apply) and the caret goes to its end.
  void SetText(const UnicodeString& Value) override;
  const UnicodeString& Text() const { return FText; }
  // 0: no limit; else the most characters the user can enter.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }
  bool Password() const { return FPassword; }
  void SetPassword(bool Value);
  // The character shown for each one of a password ('*' unless set).
  char16_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TvgFont* Font() const { return FFont.get(); }
  void SetFont(const TvgFont* Value);
  TvgBrush* FontFill() const { return FFontFill.get(); }
  void SetFontFill(const TvgBrush* Value);

  // ---- Selection (positions in UTF-16 units, on character boundaries) ----
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  UnicodeString SelText() const;
  // Replaces the selection (or inserts at the caret) as typing would: the
  // length limit applies and the text ends at a line break.
  void SetSelText(const UnicodeString& Value);
  void SelectAll();
  int CaretPosition() const { return static_cast<int>(FCaret); }

  // ---- Clipboard (copy and cut are refused for a password) ----
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  // ---- Overridden ----
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void EnterFocus() override;
  void KillFocus() override;
  void StyleApplied() override;
  void StyleReleased() override;
  void Paint() override;
  TvgVariant GetData() const override { return FText; }
  void SetData(const TvgVariant& Value) override;

  TvgNotifyEvent OnChange;

  // The text as shown: the mask for a password.
  UnicodeString DisplayText() const;
  // The text position nearest to a point (control coordinates).
  virtual std::size_t PosAtPoint(Single X, Single Y);
  // The rectangle the text is drawn in, in control coordinates.
  TvgRect ContentRect();

 protected:
  IvgTextControl* TextControl() override { return this; }
  // After every change of the text.
  virtual void Changed();
  // What of inserted text is kept: a one-line box ends it at a line break.
  virtual UnicodeString PrepareInsert(const UnicodeString& s);
  // Keys that move by lines (a memo's Up, Down, Home, End, Enter); true
  // when taken.
  virtual bool LineKey(Word Key, bool Extend) {
    (void)Key;
    (void)Extend;
    return false;
  }
  // The text was changed or re-measured: cached positions go.
  virtual void InvalidateLayout() { FWidths.clear(); }
  virtual void UpdateCaret();
  virtual void DrawText(TvgCanvas& cv, const TvgRect& area);
  void ReplaceSelection(const UnicodeString& s);
  void MoveCaret(std::size_t pos, bool extend);
  void DeleteSelection();
  Single LineHeight();
  TvgColor SelectionColor();
  const UnicodeString& RawText() const { return FText; }
  std::size_t CaretPos() const { return FCaret; }
  std::size_t AnchorPos() const { return FAnchor; }
  void SetAnchorPos(std::size_t p) { FAnchor = p; }
  // Sets the text without the caret moving to the end.
  void AssignText(const UnicodeString& Value);

 private:
  const std::vector<Single>& Widths();

  UnicodeString FText;
  int FMaxLength = 0;
  bool FPassword = false, FReadOnly = false;
  char16_t FPasswordChar = u'*';
  std::size_t FCaret = 0, FAnchor = 0;  // the selection runs between them
  Single FScrollX = 0;                  // how far the text is moved left
  bool FSelecting = false;              // a pointer drag selects
  char16_t FPendingHigh = 0;            // first half of a typed pair
  std::unique_ptr<TvgFont> FFont;
  std::unique_ptr<TvgBrush> FFontFill;
  std::vector<Single> FWidths;  // x of each text position (display), cached
  Single FLineHeight = 0;
  TvgObject* FContentPart = nullptr;  // the style's "content", whose paint we add to
};

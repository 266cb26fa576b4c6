// The rich chat editor: one font for the whole content, plain text and
// numbered inline pictures. The item model is ours: the content is a row of
// characters and pictures; the items are the text runs between pictures,
// line breaks and tabs (those two are not items themselves) and the
// pictures, each with the number its owner gave it.
//
// Behaviour of every backend: Enter never inserts a line break (the key
// press event still sees 13); paste inserts text only; drops are text only;
// no scroll bars; 130 % line spacing.
//
// The model is the editor: a window backend shows it and feeds it input
// (Key, InputMethodText, Drop); headless, tests feed it, and the clipboard is
// the headless clipboard's text. On GTK a GtkTextView shows the model: every
// edit the widget would make (typing, the input method, paste, drops,
// deletions) comes back through the model, which then redraws the buffer;
// caret moves and selections made in the widget are read back. Colours are
// 0x00BBGGRR. Ownership: the creator owns the editor; a RichEditControl
// hosts its widget on a form. GUI thread only, events are called on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap32.h"
#include "dialogs.h"
#include "native.h"
#include "types.h"

namespace plat {

struct RichItem {
  enum class Kind { Text, Picture };
  Kind ItemKind = Kind::Text;
  UnicodeString Text;    // a text run
  std::int32_t Tag = 0;  // a picture's number
};

// The editor's one font is what the font dialog edits.
using RichFont = FontChoice;

class RichEdit {
 public:
  // The line spacing, in percent of the font's line height.
  static constexpr int kLineSpacingPercent = 130;

  // An editor of the active UI backend.
  static std::unique_ptr<RichEdit> Create();
  virtual ~RichEdit() = default;
  RichEdit(const RichEdit&) = delete;
  RichEdit& operator=(const RichEdit&) = delete;

  // ---- Content ----
  // Inserts text at the caret (replacing the selection); line breaks and
  // tabs stay in the content but split the runs.
  void InsertText(const UnicodeString& text);
  // Inserts a picture at the caret (replacing the selection).
  void InsertPicture(const Bitmap32& picture, std::int32_t tag);
  void Clear();
  std::vector<RichItem> Items() const;
  std::size_t Length() const { return units_.size(); }

  // ---- Caret and selection (positions count characters and pictures) ----
  std::size_t Caret() const { return caret_; }
  void SetCaret(std::size_t pos);
  void Select(std::size_t start, std::size_t end);
  std::size_t SelStart() const { return std::min(anchor_, caret_); }
  std::size_t SelLength() const { return anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_; }
  UnicodeString SelectedText() const;
  bool SelectionHasPicture() const;
  void SelectAll() { Select(0, units_.size()); }
  // Text only; pictures in the selection are not copied.
  void CopyToClipboard() const;
  void CutToClipboard();
  // The clipboard's text at the caret, never a picture or formatted text.
  void PasteFromClipboard();

  // ---- Look ----
  const RichFont& Font() const { return font_; }
  void SetFont(const RichFont& f);
  std::uint32_t BackColor() const { return back_; }
  void SetBackColor(std::uint32_t c);

  // ---- Events ----
  // A character typed; setting key to 0 swallows it.
  std::function<void(char16_t& key)> OnKeyPress;
  // A key went down (virtual key code as the programs number them).
  std::function<void(std::uint16_t& key, bool shift, bool ctrl)> OnKeyDown;
  // The content changed.
  std::function<void()> OnChange;

  // ---- Input as the window system delivers it (headless tests call these) ----
  void Key(std::uint16_t vk, char16_t ch, bool shift = false, bool ctrl = false);
  void InputMethodText(const UnicodeString& text);
  // A drop: text is taken, anything else refused (false).
  bool Drop(const UnicodeString* text);

  // ---- Hosting ----
  // Hands the backend's widget to a control that hosts it (a GtkWidget*
  // with a reference of its own; nullptr headless). Once only.
  virtual void* TakeWidget() { return nullptr; }
  // The part of that widget that takes the keyboard (a GtkWidget*; nullptr
  // when it is the widget itself, and headless).
  virtual void* FocusWidget() const { return nullptr; }

 protected:
  RichEdit() = default;
  struct Unit {
    char16_t Ch = 0;          // 0 for a picture
    std::int32_t Tag = 0;
    std::shared_ptr<const Bitmap32> Picture;
  };
  // Backends show what the model holds.
  virtual void ContentChanged() {}
  virtual void LookChanged() {}
  virtual void SelectionChanged() {}
  const std::vector<Unit>& Units() const { return units_; }
  std::size_t Anchor() const { return anchor_; }
  // Removes [start, end) as the window system's own deletions do (no key
  // events); the caret ends at start.
  void EraseRange(std::size_t start, std::size_t end);

 private:
  void ReplaceSelection(std::vector<Unit> units);
  void Changed();

  std::vector<Unit> units_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  RichFont font_;
  std::uint32_t back_ = 0xFFFFFF;
};

// An editor's widget as a control of a form (headless: a plain box). The
// control does not own the editor; an editor freed first leaves the widget
// showing its last content, deaf to input.
class RichEditControl : public NativeControl {
 public:
  explicit RichEditControl(RichEdit& edit);
};

std::unique_ptr<RichEdit> MakeHeadlessRichEdit();
#ifdef DUNSO_HAVE_GTK
std::unique_ptr<RichEdit> MakeGtkRichEdit();
#endif

}  // namespace plat

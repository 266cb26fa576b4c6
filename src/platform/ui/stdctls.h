// The standard native controls on the native control base: a one-line
// edit, a memo, a list box, a report list view, a combo box whose items
// carry integer ids, an image view of a Bitmap32, a push button, a check
// box and a text label.
//
// Each keeps its state here (text, lines, items, selection); on GTK the
// widget (GtkEntry, GtkTextView, GtkTreeView on a list store, an entry
// with a drop arrow whose list drops as a menu, a drawing area) shows it and the user's changes come
// back into it, firing the events below. Headless, the state is all there
// is, and plat::headless injects what a user would do. Events do not fire
// for changes the program makes itself, except OnChange of the edit and
// memo, which fires for any change of the text (as the system's controls
// do). GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "native.h"

namespace plat {

class NativeEdit : public NativeControl {
 public:
  NativeEdit();
  const UnicodeString& Text() const { return text_; }
  void SetText(const UnicodeString& t);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  // A password box shows a mask character for each character of its text.
  bool PasswordMode() const { return password_; }
  void SetPasswordMode(bool on);
  // The most characters (code points) the user may enter; 0: no limit.
  // Typing and pasting stop at the limit; the program's SetText does not.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int chars);
  void SelectAll();
  // Replaces the selection (or inserts at the caret) with the text.
  void InsertAtCaret(const UnicodeString& t);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  NotifyEvent OnChange;

  // The backend reports the user's edit.
  void NativeTextChanged(BackendKey, const UnicodeString& t, int caret);

 private:
  void Changed();
  UnicodeString text_;
  bool readOnly_ = false;
  bool password_ = false;
  int maxLength_ = 0;
  int selStart_ = 0, selLength_ = 0;
};

class NativeMemo : public NativeControl {
 public:
  NativeMemo();
  // The lines, joined with line breaks in Text.
  std::vector<UnicodeString> Lines() const;
  UnicodeString Text() const { return text_; }
  void SetText(const UnicodeString& t);
  void AddLine(const UnicodeString& line);
  void InsertAtCaret(const UnicodeString& t);
  void Clear() { SetText(u""); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  int CaretPos() const { return caret_; }
  // The background behind the text (0xAARRGGBB; alpha ignored).
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t argb);
  // Shows the last line (and puts the caret after it). ScrolledToEnd stays
  // true until the text changes again.
  void ScrollToEnd();
  bool ScrolledToEnd() const { return scrolledToEnd_; }
  NotifyEvent OnChange;

  void NativeTextChanged(BackendKey, const UnicodeString& t, int caret);

 protected:
  void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) override;

 private:
  void Changed();
  UnicodeString text_;
  bool readOnly_ = false;
  int caret_ = 0;
  std::uint32_t color_ = 0xFFFFFFFFu;
  bool scrolledToEnd_ = false;
};

class NativeListBox : public NativeControl {
 public:
  NativeListBox();
  int Count() const { return int(items_.size()); }
  const UnicodeString& Item(int i) const;
  void Add(const UnicodeString& s);
  void Clear();
  void SetItems(const std::vector<UnicodeString>& items);
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i);  // outside the items: none
  NotifyEvent OnClick;       // the user picked a row

  void NativePicked(BackendKey, int row);

 private:
  std::vector<UnicodeString> items_;
  int index_ = -1;
};

class NativeListView : public NativeControl {
 public:
  struct Column {
    UnicodeString Caption;
    int Width = 80;
  };
  struct Item {
    UnicodeString Caption;
    std::vector<UnicodeString> SubItems;
  };
  NativeListView();
  void SetColumns(const std::vector<Column>& columns);
  const std::vector<Column>& Columns() const { return columns_; }
  int Count() const { return int(items_.size()); }
  const Item& Items(int i) const;
  void Add(const Item& item);
  // Replaces every row at once (no selection), one rebuild of the list.
  void SetItems(std::vector<Item> items);
  void Clear();
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i);
  // Whole rows are selected; the cells are never edited in place.
  bool RowSelect() const { return true; }
  bool ReadOnly() const { return true; }
  NotifyEvent OnSelectItem;

  void NativePicked(BackendKey, int row);

 private:
  // The rows (and the selection) to the widget; the columns stay.
  void PushRows();
  std::vector<Column> columns_;
  std::vector<Item> items_;
  int index_ = -1;
};

class NativeComboBox : public NativeControl {
 public:
  enum class Style { DropDownList, DropDown };  // selection only; editable
  explicit NativeComboBox(Style s = Style::DropDownList);
  Style GetStyle() const { return style_; }
  // Keeps the items and the selection (on GTK the widget is a new one).
  void SetStyle(Style s);
  int Count() const { return int(items_.size()); }
  const UnicodeString& ItemText(int i) const;
  int ItemId(int i) const;  // -1 outside
  void Add(const UnicodeString& text, int id);
  // Removes item i (outside: nothing); a selected item leaves no selection.
  void Delete(int i);
  void Clear();
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i);
  // The text shown: the selected item's, or what was typed (editable).
  UnicodeString Text() const;
  // Puts text into an editable box (nothing selected); a fixed list
  // selects the item with that text, if any.
  void SetText(const UnicodeString& t);
  NotifyEvent OnChange;

  void NativePicked(BackendKey, int row);
  void NativeTyped(BackendKey, const UnicodeString& t);

 private:
  void Rebuild();
  struct Entry {
    UnicodeString Text;
    int Id;
  };
  std::vector<Entry> items_;
  int index_ = -1;
  Style style_ = Style::DropDownList;
  UnicodeString typed_;
};

class NativeImageView : public NativeControl {
 public:
  NativeImageView();
  // Shows the picture (copied); plain at the top-left or stretched to the
  // control's size. Cheap enough to call 25 times a second.
  void SetPicture(const Bitmap32& pic);
  const Bitmap32& Picture() const { return picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t argb);

  // The backend's paint: the picture as the control shows it, clipped.
  void PaintInto(BackendKey, Bitmap32& surface, int ox, int oy, const Rect& clip);

 protected:
  void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) override;

 private:
  Bitmap32 picture_;
  bool stretch_ = false;
  std::uint32_t color_ = 0xFFFFFFFFu;
};

// A push button. A click sets the form's ModalResult to the button's own
// (when that is not mrNone) before OnClick runs, so a handler may still
// keep a modal form open by setting it back.
class NativeButton : public NativeControl {
 public:
  NativeButton();
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& c);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  NotifyEvent OnClick;

  // A click as the user's (also the backend's report of one).
  void Click();
  void NativeClicked(BackendKey) { Click(); }

 protected:
  void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) override;

 private:
  UnicodeString caption_;
  int modalResult_ = 0;
};

// A check box with its caption on the right. OnClick fires when the user
// toggles it.
class NativeCheckBox : public NativeControl {
 public:
  NativeCheckBox();
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& c);
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  // The background (0xAARRGGBB; alpha 0: the theme's).
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t argb);
  NotifyEvent OnClick;

  void NativeToggled(BackendKey, bool checked);

 protected:
  void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) override;

 private:
  UnicodeString caption_;
  bool checked_ = false;
  std::uint32_t color_ = 0;
};

// One line of text, left aligned and centred vertically; takes no input of
// its own.
class NativeLabel : public NativeControl {
 public:
  NativeLabel();
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& c);
  // The background (0xAARRGGBB; alpha 0: the theme's).
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t argb);

 protected:
  void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) override;

 private:
  UnicodeString caption_;
  std::uint32_t color_ = 0;
};

namespace headless {
// What a user does to the native controls (they reach the GTK widgets too).
void TypeText(NativeEdit& e, const UnicodeString& text);
void TypeText(NativeMemo& m, const UnicodeString& text);
void PickRow(NativeListBox& l, int row);
void PickRow(NativeListView& l, int row);
void PickItem(NativeComboBox& c, int item);
void TypeText(NativeComboBox& c, const UnicodeString& text);
// Nothing happens to a disabled or hidden control.
void ClickButton(NativeButton& b);
void ToggleCheck(NativeCheckBox& c);
}  // namespace headless

}  // namespace plat

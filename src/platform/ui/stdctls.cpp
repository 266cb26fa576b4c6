/*
 * Holds the state of the standard native controls and keeps it in step with their GTK widgets when
 * there are any. A setter stores the new value in the control's fields first, then pushes it to
 * the widget or repaints the headless face from the same fields. Input travels the other way: the
 * Native... entry points defined here, called with a backend key, update the fields without
 * pushing and then fire the event. The helpers in headless use that same path to play the user.
 * Events are fired as the last step, through a copy of the handler, because a handler may free the
 * control.
 */
#include "stdctls.h"

#include <algorithm>

#include "native_impl.h"
#include "stdctls_impl.h"
#include "window.h"

namespace plat {

namespace {
#ifdef DUNSO_HAVE_GTK
// Asked at run time, not only at build time: a build with GTK can also run another backend, and
// then the constructors make no widget and the control lives on its fields alone.
bool OnGtk() { return ActiveUiBackend() == UiBackend::Gtk; }
#endif
// Item and ItemText return references, so an index out of range needs an object that outlives the
// call.
const UnicodeString kEmpty;

// Splits at line breaks (CR LF, LF or CR); an empty text has no lines.
std::vector<UnicodeString> SplitLines(const UnicodeString& t) {
  // A break ends a line rather than starting one, so a trailing break adds no empty line:
  // "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
  std::vector<UnicodeString> out;
  if (t.empty()) return out;
  UnicodeString cur;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' || t[i] == u'\n') {
      // Takes the LF of a CR LF pair along with its CR; otherwise the pair would count as two
      // breaks and leave an empty line between.
      if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
      out.push_back(cur);
      cur.clear();
    } else {
      cur += t[i];
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
}  // namespace

#ifdef DUNSO_HAVE_GTK
// Picks the gtkctl::Push overload by the control's type. The arguments are evaluated only when a
// widget exists, and the do/while makes the call one statement that fits an unbraced if.
#define DUNSO_PUSH(...) \
  do {                  \
    if (NativeWidget()) gtkctl::Push(__VA_ARGS__); \
  } while (0)
#else
// Without GTK the arguments vanish unevaluated, so a call must not carry a side effect the control
// depends on.
#define DUNSO_PUSH(...) \
  do {                  \
  } while (0)
#endif

// ---- edit ------------------------------------------------------------------------------------

NativeEdit::NativeEdit() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) SetNativeWidget(gtkctl::Create(*this));
#endif
}

void NativeEdit::Changed() {
  // The copy keeps the function alive while it runs, even if the handler frees the control or
  // assigns OnChange anew. Callers must not touch the control after Changed returns.
  if (const auto h = OnChange) h(this);
}

void NativeEdit::SetText(const UnicodeString& t) {
  // Setting the same text fires no OnChange, which also ends the loop when a handler sets the text
  // it was just told about.
  if (t == text_) return;
  text_ = t;
  selStart_ = int(text_.size());
  selLength_ = 0;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
  Changed();
}

void NativeEdit::SetReadOnly(bool on) {
  readOnly_ = on;
  DUNSO_PUSH(*this, NativeWidget());
}

void NativeEdit::SetPasswordMode(bool on) {
  if (on == password_) return;
  password_ = on;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeEdit::SetMaxLength(int chars) {
  // 0 means no limit, and negative values become 0. Text already held is not cut here.
  maxLength_ = std::max(chars, 0);
  DUNSO_PUSH(*this, NativeWidget());
}

void NativeEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = int(text_.size());
  DUNSO_PUSH(*this, NativeWidget());
}

void NativeEdit::InsertAtCaret(const UnicodeString& t) {
  // Both clamps keep replace within the text, since a start past the end would throw. With
  // "hello", start 1 and length 3, inserting "XY" gives "hXYo" and puts the caret at 3. Unlike
  // SetText, this fires OnChange even when the text comes out the same.
  const std::size_t at = std::min<std::size_t>(std::size_t(selStart_), text_.size());
  const std::size_t len = std::min<std::size_t>(std::size_t(selLength_), text_.size() - at);
  text_.replace(at, len, t);
  selStart_ = int(at + t.size());
  selLength_ = 0;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
  Changed();
}

void NativeEdit::NativeTextChanged(BackendKey, const UnicodeString& t, int caret) {
  // The fields are stored before a push, so if the widget reports a pushed text back it compares
  // equal here and fires no second event. Nothing is pushed from here, as the widget already shows
  // what was typed.
  if (t == text_) return;
  text_ = t;
  selStart_ = std::clamp(caret, 0, int(text_.size()));
  selLength_ = 0;
  Changed();
}

// ---- memo ------------------------------------------------------------------------------------

NativeMemo::NativeMemo() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) {
    void* focus = nullptr;
    // Create returns the outer widget and, through focus, the part that takes the keyboard. The
    // memo's later pushes address that inner part.
    void* w = gtkctl::Create(*this, &focus);
    SetNativeWidget(w, focus);
  }
#endif
}

void NativeMemo::Changed() {
  // Cleared before the handler runs, so a handler that calls ScrollToEnd leaves the flag set. Any
  // change of text drops it, so a log that follows its end must scroll again after each added
  // line.
  scrolledToEnd_ = false;
  if (const auto h = OnChange) h(this);
}

std::vector<UnicodeString> NativeMemo::Lines() const { return SplitLines(text_); }

void NativeMemo::SetText(const UnicodeString& t) {
  if (t == text_) return;
  text_ = t;
  caret_ = int(text_.size());
  DUNSO_PUSH(*this, NativeFocusWidget());
  Changed();
}

void NativeMemo::AddLine(const UnicodeString& line) {
  // An empty line added to an empty memo would leave the text unchanged, so it is no change and
  // fires nothing.
  if (line.empty() && text_.empty()) return;
  // Only the new line goes to the widget: a long log stays cheap to extend.
  const UnicodeString tail = text_.empty() ? line : u"\n" + line;
  // The break goes before the new line, not after it: adding "a" and then "b" appends "a" and
  // "\nb", giving "a\nb" with no trailing break.
  text_ += tail;
  caret_ = int(text_.size());
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::Append(*this, NativeFocusWidget(), tail);
#endif
  Changed();
}

void NativeMemo::InsertAtCaret(const UnicodeString& t) {
  const std::size_t at = std::min<std::size_t>(std::size_t(caret_), text_.size());
  text_.insert(at, t);
  caret_ = int(at + t.size());
  DUNSO_PUSH(*this, NativeFocusWidget());
  Changed();
}

void NativeMemo::SetReadOnly(bool on) {
  readOnly_ = on;
  DUNSO_PUSH(*this, NativeFocusWidget());
}

void NativeMemo::SetColor(std::uint32_t argb) {
  // Forces the colour opaque, because PaintFace writes it straight into the pixels: 0x00FFFFE0 is
  // kept as 0xFFFFFFE0.
  color_ = argb | 0xFF000000u;
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::SetColor(*this, NativeFocusWidget());
#endif
  InvalidateAll();
}

void NativeMemo::ScrollToEnd() {
  caret_ = int(text_.size());
  scrolledToEnd_ = true;
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::ScrollToEnd(*this, NativeFocusWidget());
#endif
}

void NativeMemo::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  constexpr std::uint32_t kFrame = 0xFF7A7A7Au;
  // Rows are written directly, with no bounds check here, so the clip passed in must lie within
  // the surface. The frame is tested against face, not against the clipped part, so a partial
  // repaint draws no frame lines along the clip's edge.
  const Rect c = IntersectRect(clip, face);
  for (int y = c.Top; y < c.Bottom; ++y) {
    std::uint32_t* row = surface.Row(y);
    const bool edgeRow = y == face.Top || y == face.Bottom - 1;
    for (int x = c.Left; x < c.Right; ++x)
      row[x] = edgeRow || x == face.Left || x == face.Right - 1 ? kFrame : color_;
  }
}

void NativeMemo::NativeTextChanged(BackendKey, const UnicodeString& t, int caret) {
  if (t == text_) return;
  text_ = t;
  caret_ = std::clamp(caret, 0, int(text_.size()));
  Changed();
}

// ---- list box --------------------------------------------------------------------------------

NativeListBox::NativeListBox() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) {
    void* focus = nullptr;
    void* w = gtkctl::Create(*this, &focus);
    SetNativeWidget(w, focus);
  }
#endif
}

const UnicodeString& NativeListBox::Item(int i) const {
  // The reference points into the vector and is good only until the items change.
  return i >= 0 && i < Count() ? items_[std::size_t(i)] : kEmpty;
}

void NativeListBox::Add(const UnicodeString& s) {
  items_.push_back(s);
  DUNSO_PUSH(*this, NativeFocusWidget());
}

void NativeListBox::Clear() {
  items_.clear();
  index_ = -1;
  DUNSO_PUSH(*this, NativeFocusWidget());
}

void NativeListBox::SetItems(const std::vector<UnicodeString>& items) {
  items_ = items;
  index_ = -1;
  DUNSO_PUSH(*this, NativeFocusWidget());
}

void NativeListBox::SetItemIndex(int i) {
  // An index out of range clears the selection instead of being ignored. No OnClick is fired; that
  // is left to picks that arrive through NativePicked.
  index_ = i >= 0 && i < Count() ? i : -1;
  DUNSO_PUSH(*this, NativeFocusWidget());
}

void NativeListBox::NativePicked(BackendKey, int row) {
  const int i = row >= 0 && row < Count() ? row : -1;
  // A row outside the list leaves the selection as it was. The row already chosen is not filtered
  // out, so picking it again fires OnClick again, unlike in the list view.
  if (i < 0) return;
  index_ = i;
  if (const auto h = OnClick) h(this);
}

// ---- list view -------------------------------------------------------------------------------

NativeListView::NativeListView() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) {
    void* focus = nullptr;
    void* w = gtkctl::Create(*this, &focus);
    SetNativeWidget(w, focus);
  }
#endif
}

const NativeListView::Item& NativeListView::Items(int i) const {
  static const Item none;
  return i >= 0 && i < Count() ? items_[std::size_t(i)] : none;
}

void NativeListView::SetColumns(const std::vector<Column>& columns) {
  columns_ = columns;
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::PushColumns(*this, NativeFocusWidget());
#endif
}

void NativeListView::PushRows() {
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::PushRows(*this, NativeFocusWidget());
#endif
}

void NativeListView::Add(const Item& item) {
  items_.push_back(item);
  PushRows();
}

void NativeListView::SetItems(std::vector<Item> items) {
  items_ = std::move(items);
  // The old index would point at an unrelated row of the new list, so the selection is dropped
  // before the rows are pushed.
  index_ = -1;
  PushRows();
}

void NativeListView::Clear() {
  items_.clear();
  index_ = -1;
  PushRows();
}

void NativeListView::SetItemIndex(int i) {
  index_ = i >= 0 && i < Count() ? i : -1;
#ifdef DUNSO_HAVE_GTK
  if (NativeWidget()) gtkctl::PushSelection(*this, NativeFocusWidget());
#endif
}

void NativeListView::NativePicked(BackendKey, int row) {
  // Only a change of row fires OnSelectItem. As SetItemIndex stores the index before pushing it, a
  // selection the widget reports back stops here too.
  if (row < 0 || row >= Count() || row == index_) return;
  index_ = row;
  if (const auto h = OnSelectItem) h(this);
}

// ---- combo box -------------------------------------------------------------------------------

NativeComboBox::NativeComboBox(Style s) : style_(s) {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) {
    void* focus = nullptr;
    void* w = gtkctl::Create(*this, style_, &focus);
    SetNativeWidget(w, focus);
  }
#endif
}

void NativeComboBox::Rebuild() { DUNSO_PUSH(*this, NativeWidget()); }

void NativeComboBox::SetStyle(Style s) {
  if (s == style_) return;
  style_ = s;
  // A fixed list can show only its items, so typed text is dropped; a picked item survives the
  // change of style.
  if (s == Style::DropDownList) typed_.clear();
#ifdef DUNSO_HAVE_GTK
  // a box typed into and a fixed list are widgets of different kinds
  if (NativeWidget()) {
    void* focus = nullptr;
    void* w = gtkctl::Create(*this, style_, &focus);
    ReplaceNativeWidget(w, focus);
  }
#endif
  // The replacement widget has yet to receive the items and the selection. This must come after
  // ReplaceNativeWidget, because the push goes to whatever NativeWidget returns by then.
  Rebuild();
}

const UnicodeString& NativeComboBox::ItemText(int i) const {
  return i >= 0 && i < Count() ? items_[std::size_t(i)].Text : kEmpty;
}

int NativeComboBox::ItemId(int i) const { return i >= 0 && i < Count() ? items_[std::size_t(i)].Id : -1; }

void NativeComboBox::Add(const UnicodeString& text, int id) {
  items_.push_back({text, id});
  Rebuild();
}

void NativeComboBox::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  items_.erase(items_.begin() + i);
  // Keeps the selection on the same item when one before it goes: with index 3, deleting item 1
  // gives 2. Deleting the selected item itself leaves none selected.
  if (index_ == i) index_ = -1;
  else if (index_ > i) --index_;
  Rebuild();
}

void NativeComboBox::Clear() {
  items_.clear();
  index_ = -1;
  typed_.clear();
  Rebuild();
}

void NativeComboBox::SetItemIndex(int i) {
  index_ = i >= 0 && i < Count() ? i : -1;
  typed_.clear();
  Rebuild();
}

UnicodeString NativeComboBox::Text() const {
  // A picked item wins over typed text. The two never hold at once: every path that picks an item
  // clears typed_, and every path that stores typed text sets index_ to -1.
  if (index_ >= 0) return items_[std::size_t(index_)].Text;
  return style_ == Style::DropDown ? typed_ : UnicodeString();
}

void NativeComboBox::SetText(const UnicodeString& t) {
  // A fixed list selects the first item that matches exactly, or nothing. With items "A", "B",
  // "B", setting "B" selects 1. A box typed into keeps "B" as typed text with index -1, even
  // though an item matches.
  if (style_ == Style::DropDownList) {
    int found = -1;
    for (int i = 0; i < Count() && found < 0; ++i)
      if (items_[std::size_t(i)].Text == t) found = i;
    SetItemIndex(found);
    return;
  }
  index_ = -1;
  typed_ = t;
  Rebuild();
}

void NativeComboBox::NativePicked(BackendKey, int row) {
  // Picking the current item again is no change and fires nothing.
  if (row < 0 || row >= Count() || row == index_) return;
  index_ = row;
  typed_.clear();
  if (const auto h = OnChange) h(this);
}

void NativeComboBox::NativeTyped(BackendKey, const UnicodeString& t) {
  if (style_ != Style::DropDown) return;
  // After a pick the entry's text becomes the item's text. Taking that for typing would reset
  // index_ to -1 and lose the pick.
  if (index_ >= 0 && t == items_[std::size_t(index_)].Text) return;  // the entry showing the pick
  index_ = -1;
  typed_ = t;
  if (const auto h = OnChange) h(this);
}

// ---- image view ------------------------------------------------------------------------------

NativeImageView::NativeImageView() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) SetNativeWidget(gtkctl::Create(*this));
#endif
}

void NativeImageView::SetPicture(const Bitmap32& pic) {
  // same size: copied in place, no allocation at 25 frames a second
  if (picture_.Width == pic.Width && picture_.Height == pic.Height) std::copy(pic.Pixels.begin(), pic.Pixels.end(), picture_.Pixels.begin());
  else picture_ = pic;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeImageView::SetStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeImageView::SetColor(std::uint32_t argb) {
  color_ = argb;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeImageView::PaintInto(BackendKey, Bitmap32& surface, int ox, int oy, const Rect& clip) {
  // Lets a backend paint through the same PaintFace as the headless form, with the face at (ox,
  // oy) in the control's own size.
  PaintFace(surface, {ox, oy, ox + Width(), oy + Height()}, clip);
}

void NativeImageView::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  const Rect c = IntersectRect(clip, face);
  // The colour goes down first over the whole clipped area, as the picture is blended onto it and
  // may not cover the face.
  for (int y = c.Top; y < c.Bottom; ++y) std::fill(surface.Row(y) + c.Left, surface.Row(y) + c.Right, color_);
  if (picture_.Empty()) return;
  // Unstretched, the picture sits at the top left in its own size; stretched, it fills the face
  // without keeping its proportions. A 320x240 picture on a 640x360 face is drawn at 320x240 or at
  // 640x360.
  const Rect dst = stretch_ ? face : Rect{face.Left, face.Top, face.Left + picture_.Width, face.Top + picture_.Height};
  DrawSettings how;
  how.Mode = DrawMode::Blend;
  how.Filter = StretchFilter::Linear;
  StretchDraw(surface, c, dst, picture_, {0, 0, picture_.Width, picture_.Height}, how);
}

// ---- button, check box, label ------------------------------------------------------------------

namespace {
// The headless faces: the background, then the caption in the control's
// font, centred (buttons) or left of the middle line.
void FillFace(Bitmap32& surface, const Rect& c, std::uint32_t colour) {
  for (int y = c.Top; y < c.Bottom; ++y) std::fill(surface.Row(y) + c.Left, surface.Row(y) + c.Right, colour);
}
void CaptionAt(Bitmap32& surface, const Rect& c, const Rect& face, int x, const Font32& f, const UnicodeString& t,
               bool centred) {
  // When centred, the x passed in is ignored: a 40-pixel caption on a 100-pixel face starting at
  // 10 goes to 10 + (100 - 40) / 2 = 40. A caption wider than the face starts left of it and
  // relies on the clip c.
  if (t.empty()) return;
  const TextSize ts = MeasureText(f, t);
  if (centred) x = face.Left + (face.Width() - ts.Width) / 2;
  DrawText(surface, c, x, face.Top + (face.Height() - ts.Height) / 2, f, t);
}
}  // namespace

NativeButton::NativeButton() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) SetNativeWidget(gtkctl::Create(*this));
#endif
}

void NativeButton::SetCaption(const UnicodeString& c) {
  caption_ = c;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeButton::Click() {
  // The modal result is set before OnClick, so the handler runs with the form's result already in
  // place.
  if (modalResult_ != mrNone)
    if (Form* f = ParentForm()) f->SetModalResult(modalResult_);
  if (const auto h = OnClick) h(this);
}

void NativeButton::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  const Rect c = IntersectRect(clip, face);
  FillFace(surface, c, 0xFFE1E1E1u);
  for (int y = c.Top; y < c.Bottom; ++y)
    for (int x = c.Left; x < c.Right; ++x)
      if (y == face.Top || y == face.Bottom - 1 || x == face.Left || x == face.Right - 1)
        surface.Row(y)[x] = 0xFFADADADu;
  CaptionAt(surface, c, face, 0, Font(), caption_, true);
}

NativeCheckBox::NativeCheckBox() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) SetNativeWidget(gtkctl::Create(*this));
#endif
}

void NativeCheckBox::SetCaption(const UnicodeString& c) {
  caption_ = c;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeCheckBox::SetChecked(bool on) {
  // A program's change fires no OnClick, and setting the current state does nothing.
  if (on == checked_) return;
  checked_ = on;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeCheckBox::SetColor(std::uint32_t argb) {
  color_ = argb;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeCheckBox::NativeToggled(BackendKey, bool checked) {
  // SetChecked stores the state before pushing it, so a toggle the widget reports back is equal by
  // now and does not count as a click.
  if (checked == checked_) return;
  checked_ = checked;
  InvalidateAll();
  if (const auto h = OnClick) h(this);
}

void NativeCheckBox::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  const Rect c = IntersectRect(clip, face);
  // An alpha of 0 leaves the background as it is; any other alpha paints the colour fully opaque,
  // so 0x80FF0000 fills with 0xFFFF0000.
  if (color_ >> 24) FillFace(surface, c, color_ | 0xFF000000u);
  // a 13-pixel box at the left, centred vertically, ticked with a filled square
  const int top = face.Top + (face.Height() - 13) / 2;
  const Rect box{face.Left, top, face.Left + 13, top + 13};
  FillFace(surface, IntersectRect(c, box), 0xFF333333u);
  FillFace(surface, IntersectRect(c, {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}), 0xFFFFFFFFu);
  if (checked_) FillFace(surface, IntersectRect(c, {box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3}), 0xFF000000u);
  CaptionAt(surface, c, face, face.Left + 17, Font(), caption_, false);
}

NativeLabel::NativeLabel() {
#ifdef DUNSO_HAVE_GTK
  if (OnGtk()) SetNativeWidget(gtkctl::Create(*this));
#endif
}

void NativeLabel::SetCaption(const UnicodeString& c) {
  caption_ = c;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeLabel::SetColor(std::uint32_t argb) {
  color_ = argb;
  DUNSO_PUSH(*this, NativeWidget());
  InvalidateAll();
}

void NativeLabel::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  const Rect c = IntersectRect(clip, face);
  if (color_ >> 24) FillFace(surface, c, color_ | 0xFF000000u);
  CaptionAt(surface, c, face, face.Left, Font(), caption_, false);
}

// ---- what a user does ------------------------------------------------------------------------

namespace headless {

namespace {
// Code points in s (a surrogate pair counts once).
std::size_t CountChars(std::u16string_view s) {
  std::size_t n = 0;
  // Low surrogates are skipped, so a pair counts through its high half: the units D83D DE00 0061
  // give 2.
  for (const char16_t c : s) n += (c < 0xDC00 || c > 0xDFFF) ? 1 : 0;
  return n;
}
// The longest prefix of s of at most chars code points.
std::u16string_view FirstChars(std::u16string_view s, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size(); ++n) {
    // Steps over a surrogate pair as a whole, so the cut never falls inside one: with chars 1, the
    // units D83D DE00 0061 give the first two.
    const std::size_t len = (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ? 2 : 1;
    if (n == chars) break;
    i += len;
  }
  return s.substr(0, i);
}
}  // namespace

void TypeText(NativeEdit& e, const UnicodeString& text) {
  if (e.ReadOnly() || !e.Enabled()) return;
  UnicodeString t = e.Text();
  // Positions and lengths of the selection are in UTF-16 units, while MaxLength is compared with
  // code points; the two must not be mixed.
  const std::size_t at = std::min<std::size_t>(std::size_t(e.SelStart()), t.size());
  const std::size_t len = std::min<std::size_t>(std::size_t(e.SelLength()), t.size() - at);
  std::u16string_view typed = text;
  if (e.MaxLength() > 0) {
    // What the limit leaves after the text that stays.
    const std::size_t kept = CountChars(t) - CountChars(std::u16string_view(t).substr(at, len));
    const auto limit = static_cast<std::size_t>(e.MaxLength());
    // Only the typed text is cut, never the text that stays. With "abcd", two units selected from
    // 1 and a limit of 5, 2 characters stay and 3 are free, so typing "wxyz" gives "awxyd" with
    // the caret at 4. When nothing is free, the selection is still removed.
    typed = FirstChars(typed, kept < limit ? limit - kept : 0);
  }
  t.replace(at, len, typed);
  e.NativeTextChanged(NativeBackendAccess::Key(), t, int(at + typed.size()));
}

void TypeText(NativeMemo& m, const UnicodeString& text) {
  if (m.ReadOnly() || !m.Enabled()) return;
  UnicodeString t = m.Text();
  const std::size_t at = std::min<std::size_t>(std::size_t(m.CaretPos()), t.size());
  // Inserts at the caret without replacing anything, and applies no length limit.
  t.insert(at, text);
  m.NativeTextChanged(NativeBackendAccess::Key(), t, int(at + text.size()));
}

void PickRow(NativeListBox& l, int row) {
  if (l.Enabled()) l.NativePicked(NativeBackendAccess::Key(), row);
}

void PickRow(NativeListView& l, int row) {
  if (l.Enabled()) l.NativePicked(NativeBackendAccess::Key(), row);
}

void PickItem(NativeComboBox& c, int item) {
  if (c.Enabled()) c.NativePicked(NativeBackendAccess::Key(), item);
}

void TypeText(NativeComboBox& c, const UnicodeString& text) {
  // The text stands for the entry's whole new content, not for an insertion into it. NativeTyped
  // ignores it for a fixed list.
  if (c.Enabled()) c.NativeTyped(NativeBackendAccess::Key(), text);
}

void ClickButton(NativeButton& b) {
  // A click needs the button to be showing as well as enabled; the pick and type helpers check
  // only what the user may change.
  if (b.Enabled() && b.Showing()) b.NativeClicked(NativeBackendAccess::Key());
}

void ToggleCheck(NativeCheckBox& c) {
  if (c.Enabled() && c.Showing()) c.NativeToggled(NativeBackendAccess::Key(), !c.Checked());
}

}  // namespace headless

}  // namespace plat

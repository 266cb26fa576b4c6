/*
 * Translates between the hosted controls' selections and the texts or ids the objects offer, and
 * passes fonts, places and visibility on to the controls. Setters update the base object first,
 * because the control is then brought in line from the object's own state.
 */
#include "uv2StdCtl.h"

#include "uv2CustMng.h"
#include "uv2Paint.h"

// ---- list box and list view ---------------------------------------------------------------

VG_CLASS_BEGIN(Tv2ListBox, Tv2CustButton)
VG_CLASS_END

UnicodeString Tv2ListBox::SelStr() const {
  const int i = Obj().ItemIndex();
  // An index outside 0 to Count - 1 gives an empty string instead of reaching the control.
  return i >= 0 && i < Obj().Count() ? Obj().Item(i) : UnicodeString();
}

VG_CLASS_BEGIN(Tv2ListView, Tv2CustButton)
VG_CLASS_END

// ---- combo box -----------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Combobox, Tv2Base)
  P::Prop("IsFixedStyle", &Self::IsFixedStyle, &Self::SetIsFixedStyle),
VG_CLASS_END

Tv2Combobox::Tv2Combobox(Tv2CustMng* AMng) : Tv2RectHost(AMng, true, {0, 0, 130, 30}) {}

void Tv2Combobox::SetIsFixedStyle(bool v) {
  FIsFixedStyle = v;
  Obj().SetStyle(v ? plat::NativeComboBox::Style::DropDownList : plat::NativeComboBox::Style::DropDown);
}

int Tv2Combobox::SelObjectID() const {
  const int i = Obj().ItemIndex();
  return i >= 0 ? Obj().ItemId(i) : -1;
}

// With ids 7, 4, 4, writing 4 selects index 1, the first match.
void Tv2Combobox::SetSelObjectID(int v) {
  for (int i = 0; i < Obj().Count(); ++i)
    if (Obj().ItemId(i) == v) {
      Obj().SetItemIndex(i);
      return;
    }
  // No item matched, or the list is empty: the earlier selection is cleared, not kept.
  Obj().SetItemIndex(-1);
}

void Tv2Combobox::SetFontSize(Integer v) {
  // The base stores the new size first, since Font() is read back on the next step and handed over
  // whole. The other font setters keep the same order.
  Tv2RectHost::SetFontSize(v);
  Obj().SetFont(Font());
}

void Tv2Combobox::SetFontName(const UnicodeString& v) {
  Tv2RectHost::SetFontName(v);
  Obj().SetFont(Font());
}

void Tv2Combobox::SetFontColor(const AnsiString& v) {
  Tv2RectHost::SetFontColor(v);
  Obj().SetFont(Font());
}

void Tv2Combobox::SetFontIsBold(bool v) {
  Tv2RectHost::SetFontIsBold(v);
  Obj().SetFont(Font());
}

// ---- picture -------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Image32, Tv2Base)
VG_CLASS_END

Tv2Image32::Tv2Image32(Tv2CustMng* AMng) : Tv2Base(AMng), FObj(std::make_unique<plat::NativeImageView>()) {
  FObj->SetColor(0xFFFFFFFFu);
  // Attached hidden; it appears once a later visibility update finds the object visible outside
  // design mode.
  v2HostAttach(*this, *FObj, Tv2HostFit::Inset, true);
  SetDispRect({10, 10, 140, 30});
}

Tv2Image32::~Tv2Image32() = default;

void Tv2Image32::SetVisible(bool v) {
  Tv2Base::SetVisible(v);
  if (FObj) v2HostFollow(*this, *FObj);
}

void Tv2Image32::DoSetDispRect(const plat::Rect& ANew) {
  Tv2Base::DoSetDispRect(ANew);
  // The base has taken the new rectangle by now, and the control's inset bounds are computed from
  // it.
  if (FObj) v2HostPlace(*this, *FObj, Tv2HostFit::Inset);
}

void Tv2Image32::DoPaint(plat::TBitmap32& Buffer) {
  v2PaintHostFrame(Buffer, DispRect());
  // An ordinary paint can be what first reveals the control; in design mode its visibility is not
  // touched here.
  if (!v2InDesign(*this)) v2HostFollow(*this, *FObj);
}

void Tv2Image32::DoDesignPaint(plat::TBitmap32& Buffer) { v2PaintHostFrame(Buffer, DispRect()); }

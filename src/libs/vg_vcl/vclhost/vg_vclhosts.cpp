/*
 * Makes the window controls of the scene objects and carries calls and events between the two
 * sides. The base calls CreateBaseObj when a control is needed and owns the result; _Obj is a
 * second, typed pointer to the same control and frees nothing. Edit settings made before that are
 * stored in the object and applied at creation, while chat panel calls made too early are dropped.
 * Events come back through lambdas that hold the scene object's address, so the destructors unhook
 * them first.
 */
#include "vg_vclhosts.h"

#include <algorithm>

#include "text.h"
#include "vg_chatpanel.h"

VG_CLASS_BEGIN(TvgVirtualListbox, TvgVclBase)
VG_CLASS_END

VG_CLASS_BEGIN(TvgIconView, TvgVclBase)
VG_CLASS_END

VG_CLASS_BEGIN(TvgRichEdit, TvgVclBase)
VG_CLASS_END

VG_CLASS_BEGIN(TvgWeb, TvgVclBase)
  P::Listed("OnBeforeNavigate3", TvgPropKind::Event),
  P::Listed("OnShowContextMenu", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TvgCombobox4, TvgVclBase)
  P::Prop("EditEnable", &Self::EditEnable, &Self::SetEditEnable).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgEdit4, TvgVclBase)
  P::Prop("EditEnable", &Self::EditEnable, &Self::SetEditEnable).Default(true),
VG_CLASS_END

VG_CLASS_BEGIN(TvgListView4, TvgVclBase)
VG_CLASS_END

VG_CLASS_BEGIN(TvgImage32, TvgVclBase)
VG_CLASS_END

VG_CLASS_BEGIN(TvgEWeb4, TvgVclBase)
VG_CLASS_END

// ---- Lists -------------------------------------------------------------------------------

void TvgVirtualListbox::CreateBaseObj() { _Obj = MakeBaseObj<TvgVclVirtualTree>(); }

void TvgIconView::CreateBaseObj() { _Obj = MakeBaseObj<TvgVclIconView>(); }

void TvgListView4::CreateBaseObj() { _Obj = MakeBaseObj<plat::NativeListView>(); }

// ---- Chat editor -------------------------------------------------------------------------

TvgRichEditControl::TvgRichEditControl() {
  // With no widget to take, the control keeps no native face and PaintFace fills it instead.
  if (void* w = _Editor.Edit().TakeWidget()) SetNativeWidget(w, _Editor.Edit().FocusWidget());
}

void TvgRichEditControl::PaintFace(plat::Bitmap32& surface, const plat::Rect& face, const plat::Rect& clip) {
  // The editor's colour is a class-library colour: red in the low byte.
  const std::uint32_t c = _Editor.BackColor();
  // Swaps red and blue and makes the colour opaque: 0x00C08040 (blue C0, green 80, red 40) becomes
  // 0xFF4080C0.
  const std::uint32_t argb = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
  // Only the overlap of face and clip is written; when they don't meet, the loops run zero times.
  for (int y = std::max(clip.Top, face.Top); y < std::min(clip.Bottom, face.Bottom); ++y) {
    std::uint32_t* row = surface.Row(y);
    for (int x = std::max(clip.Left, face.Left); x < std::min(clip.Right, face.Right); ++x) row[x] = argb;
  }
}

void TvgRichEdit::CreateBaseObj() { _Obj = MakeBaseObj<TvgRichEditControl>(); }

// ---- Chat panel --------------------------------------------------------------------------

TvgWeb::~TvgWeb() {
  // This runs before the base destructor frees the panel, so a link event raised during its
  // teardown can't call into a half-destroyed object.
  if (_Obj) vgChatPanelUnhook(*_Obj);
}

void TvgWeb::CreateBaseObj() {
  TvgVclWeb* panel = nullptr;
  auto c = vgNewChatPanel(panel, [this](const UnicodeString& URL) {
    // The handler is copied first, so it may replace or clear OnBeforeNavigate3 while it runs
    // without destroying the function being executed.
    if (const auto h = OnBeforeNavigate3) h(this, URL);
  });
  // Moving the unique_ptr leaves the panel where it is, so the pointer stored next stays valid.
  SetBaseObj(std::move(c));
  _Obj = panel;
}

void TvgWeb::AddContent(const UnicodeString& AContent) {
  if (_Obj) vgChatPanelAddContent(*_Obj, AContent);
}

void TvgWeb::Clear() {
  if (_Obj) vgChatPanelClear(*_Obj);
}

void TvgWeb::SetCssFileName(const UnicodeString& AFileName) {
  if (_Obj) vgChatPanelSetCssFileName(*_Obj, AFileName);
}

void TvgWeb::SetBackImage(const UnicodeString& AUrl) {
  if (_Obj) vgChatPanelSetBackImage(*_Obj, AUrl);
}

void TvgWeb::SetSpanHtml(const UnicodeString& AId, const UnicodeString& AHtml) {
  if (_Obj) vgChatPanelSetSpanHtml(*_Obj, AId, AHtml);
}

void TvgWeb::InitButton(const UnicodeString& ALockSkin, const UnicodeString& AClearSkin) {
  if (_Obj) vgChatPanelInitButton(*_Obj, ALockSkin, AClearSkin);
}

// Reads false until the panel exists, whatever was set before.
bool TvgWeb::AutoScroll() const { return _Obj && vgChatPanelAutoScroll(*_Obj); }

void TvgWeb::SetAutoScroll(bool Value) {
  if (_Obj) vgChatPanelSetAutoScroll(*_Obj, Value);
}

// ---- Combo box ---------------------------------------------------------------------------

void TvgCombobox4::CreateBaseObj() {
  _Obj = MakeBaseObj<plat::NativeComboBox>();
  // Brings in an EditEnable set while there was no control yet.
  ApplyStyle();
}

void TvgCombobox4::ApplyStyle() {
  if (_Obj)
    _Obj->SetStyle(FEditEnable ? plat::NativeComboBox::Style::DropDown : plat::NativeComboBox::Style::DropDownList);
}

void TvgCombobox4::SetEditEnable(bool Value) {
  FEditEnable = Value;
  // In design mode the value is only stored.
  if (!InDesign()) ApplyStyle();
}

int TvgCombobox4::FindByObjID(int AObjID) const {
  if (!_Obj) return -1;
  // With duplicate ids the lowest index wins.
  for (int i = 0; i < _Obj->Count(); ++i)
    if (_Obj->ItemId(i) == AObjID) return i;
  return -1;
}

int TvgCombobox4::SelObjID() const {
  // The 0 for no selection looks the same as a selected item whose id is 0, so ids should start
  // above it.
  if (!_Obj || _Obj->ItemIndex() < 0) return 0;
  return _Obj->ItemId(_Obj->ItemIndex());
}

void TvgCombobox4::SetSelObjID(int Value) {
  // An unknown id passes -1 on, which selects nothing. With the ids 7, 9 and 12, the value 9
  // selects index 1 and the value 5 clears the selection.
  if (_Obj) _Obj->SetItemIndex(FindByObjID(Value));
}

// ---- Edit --------------------------------------------------------------------------------

void TvgEdit4::CreateBaseObj() {
  _Obj = MakeBaseObj<plat::NativeEdit>();
  _Obj->SetReadOnly(!FEditEnable);
}

void TvgEdit4::SetEditEnable(bool Value) {
  FEditEnable = Value;
  if (_Obj) _Obj->SetReadOnly(!Value);
}

void TvgEdit4::Paint() {
  TvgVclBase::Paint();
  // EditEnable is the master: a read-only state set directly through Obj() lasts only until the
  // next paint.
  if (_Obj) _Obj->SetReadOnly(!FEditEnable);
}

// ---- Picture view ------------------------------------------------------------------------

void TvgImage32::CreateBaseObj() { _Obj = MakeBaseObj<plat::NativeImageView>(); }

// ---- Web page ----------------------------------------------------------------------------

TvgEWeb4::~TvgEWeb4() {
  // The view's handler holds this object's address and must go before the base frees the view.
  if (_Obj) _Obj->View().OnBeforeNavigate = nullptr;
}

void TvgEWeb4::CreateBaseObj() {
  _Obj = MakeBaseObj<plat::WebControl>(plat::WebProfile::Page);
  plat::WebView& v = _Obj->View();
  // No context menu of any kind: the view's own never shows, and its
  // reports go nowhere.
  v.OnContextMenu = nullptr;
  // The result tells the view whether to cancel. Without a handler it stays false and the
  // navigation goes on.
  v.OnBeforeNavigate = [this](const Utf8String& uri) {
    bool cancel = false;
    if (const auto h = OnEWeb4BeforeNavigate2) h(this, plat::FromUtf8(uri), cancel);
    return cancel;
  };
}

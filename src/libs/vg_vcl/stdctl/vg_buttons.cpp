/*
 * Turns pointer, key and style events into the pressed or checked state of captioned controls, and
 * shows that state by running the style's triggers. Keys go through KeyDownClick, which ends in
 * the virtual Click, so each control changes state in its own Click override. The state setters
 * return at once when the value is unchanged, which stops echoes between handlers, bound data and
 * grouped buttons. Where a handler may have freed the control, a TvgLiveCheck taken beforehand
 * decides whether the code may go on.
 */
#include "vg_buttons.h"

#include "vg_stdctl.h"

VG_CLASS_BEGIN(TvgTextControlBase, TvgControl)
  P::Prop("Text", &Self::Text, &Self::SetText),
VG_CLASS_END

VG_CLASS_BEGIN(TvgCustomButton, TvgTextControlBase)
  P::Prop("IsPressed", &Self::IsPressed, &Self::SetIsPressed).Default(false),
  P::Prop("StaysPressed", &Self::StaysPressed, &Self::SetStaysPressed).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgButton, TvgCustomButton)
VG_CLASS_END

VG_CLASS_BEGIN(TvgCheckBox, TvgTextControlBase)
  P::Prop("IsChecked", &Self::IsChecked, &Self::SetIsChecked).Default(false),
  P::Listed("OnChange", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TvgRadioButton, TvgTextControlBase)
  P::Prop("IsChecked", &Self::IsChecked, &Self::SetIsChecked).Default(false),
  P::Prop("GroupName", &Self::GroupName, &Self::SetGroupName),
  P::Listed("OnChange", TvgPropKind::Event),
VG_CLASS_END

bool vgIsClickKey(Word Key, WideChar KeyChar) {
  // A space counts as key code 32 or as a bare character with Key 0; Enter counts only as key code
  // 13.
  return Key == 13 || Key == 32 || (Key == 0 && KeyChar == u' ');
}

// ---- Captioned controls -------------------------------------------------------------------

TvgText* TvgTextControlBase::TextPart() { return vgStylePart<TvgText>(this, "text"); }

void TvgTextControlBase::KeyDownClick(Word& Key, WideChar& KeyChar, TShiftState Shift, bool AEnterClicks) {
  // Taken before the inherited handling, since a key handler run there may free the control.
  const TvgLiveCheck live(this);
  TvgControl::KeyDown(Key, KeyChar, Shift);
  if (!live.Alive()) return;
  const bool space = Key == 32 || (Key == 0 && KeyChar == u' ');
  // Without AEnterClicks, Enter leaves here with Key still 13, so the caller can use it. A handler
  // that clears both Key and KeyChar prevents the click.
  if (!space && !(AEnterClicks && vgIsClickKey(Key, KeyChar))) return;
  // Clearing both tells the caller that the key is used up. Click comes last because it may free
  // the control.
  Key = 0;
  KeyChar = 0;
  Click();
}

void TvgTextControlBase::SetText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  if (TvgText* t = TextPart()) t->SetText(FText);
  Repaint();
}

void TvgTextControlBase::StyleApplied() {
  TvgControl::StyleApplied();
  // A newly applied style brings its own text part, which knows nothing of FText yet.
  if (TvgText* t = TextPart()) t->SetText(FText);
}

void TvgTextControlBase::Paint() {
  // Without a text part the control shows its caption itself.
  if (FText.empty() || TextPart()) return;
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  cv->Fill()->SetStyle(vgBrushSolid);
  cv->Fill()->SetSolidColor(0xFF000000u);
  const TvgRect r = LocalRect();
  cv->FillText(r, r, FText, false, AbsoluteOpacity(), vgTextAlignCenter, vgTextAlignCenter);
}

// ---- Buttons -----------------------------------------------------------------------------

TvgCustomButton::TvgCustomButton(TComponent* AOwner) : TvgTextControlBase(AOwner) {
  FCanFocused = true;
  FAutoCapture = true;
  SetWidth(80);
  SetHeight(22);
}

void TvgCustomButton::SetIsPressed(bool Value) {
  if (Value == FIsPressed) return;
  FIsPressed = Value;
  RunStateTriggers("IsPressed");
  Repaint();
}

void TvgCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgTextControlBase::MouseDown(Button, Shift, X, Y);
  // With FStaysPressed the press changes nothing here; Click flips the state instead.
  if (live.Alive() && Button == mbLeft && !FStaysPressed) SetIsPressed(true);
}

void TvgCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  // Released before the inherited handling, so handlers run there see the button up, and no member
  // is touched after them.
  if (Button == mbLeft && !FStaysPressed) SetIsPressed(false);
  TvgTextControlBase::MouseUp(Button, Shift, X, Y);
}

void TvgCustomButton::Click() {
  // Flipped first, so click handlers read the new state: the first click on a raised button shows
  // them true.
  if (FStaysPressed) SetIsPressed(!FIsPressed);
  TvgTextControlBase::Click();
}

void TvgCustomButton::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  KeyDownClick(Key, KeyChar, Shift, true);
}

void TvgCustomButton::StyleApplied() {
  TvgTextControlBase::StyleApplied();
  // The new style has not seen the earlier change, so a pressed state must be triggered again.
  if (FIsPressed) RunStateTriggers("IsPressed");
}

// ---- Check boxes -------------------------------------------------------------------------

TvgCheckBox::TvgCheckBox(TComponent* AOwner) : TvgTextControlBase(AOwner) {
  FCanFocused = true;
  FAutoCapture = true;
  SetWidth(120);
  SetHeight(19);
}

void TvgCheckBox::SetIsChecked(bool Value) {
  if (Value == FIsChecked) return;
  FIsChecked = Value;
  const TvgLiveCheck live(this);
  RunStateTriggers("IsChecked");
  Repaint();
  if (OnChange) OnChange(this);
  // OnChange may have freed the box; bound data is updated only if it is still there.
  if (live.Alive()) PushDataToBound();
}

void TvgCheckBox::SetData(const TvgVariant& Value) {
  // A value of another type is ignored and leaves the state as it is.
  if (const bool* b = std::get_if<bool>(&Value)) SetIsChecked(*b);
}

void TvgCheckBox::Click() {
  const TvgLiveCheck live(this);
  SetIsChecked(!FIsChecked);
  if (live.Alive()) TvgTextControlBase::Click();
}

void TvgCheckBox::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  KeyDownClick(Key, KeyChar, Shift, false);
}

void TvgCheckBox::StyleApplied() {
  TvgTextControlBase::StyleApplied();
  if (FIsChecked) RunStateTriggers("IsChecked");
}

// ---- Radio buttons -----------------------------------------------------------------------

TvgRadioButton::TvgRadioButton(TComponent* AOwner) : TvgTextControlBase(AOwner) {
  FCanFocused = true;
  FAutoCapture = true;
  SetWidth(120);
  SetHeight(19);
}

void TvgRadioButton::UncheckGroup() {
  TvgObject* top = this;
  // Outside a scene the search covers the tree under the topmost parent.
  if (Scene() && Scene()->GetRoot()) top = Scene()->GetRoot();
  else
    while (top->Parent()) top = top->Parent();
  std::vector<TvgObject*> all;
  top->AddObjectsToList(all);
  std::vector<TvgRadioButton*> others;
  for (TvgObject* o : all) {
    auto* r = dynamic_cast<TvgRadioButton*>(o);
    // Buttons that were never given a GroupName compare equal and so form one group.
    if (r && r != this && r->FIsChecked && r->FGroupName == FGroupName) others.push_back(r);
  }
  // An OnChange handler may free buttons of the group: each is checked
  // again before it is told.
  std::vector<TvgLiveCheck> live(others.begin(), others.end());
  // Unchecking starts only after the search is complete, because handlers may change the tree
  // being listed.
  for (std::size_t i = 0; i < others.size(); ++i)
    if (live[i].Alive()) others[i]->SetIsChecked(false);
}

void TvgRadioButton::SetIsChecked(bool Value) {
  if (Value == FIsChecked) return;
  FIsChecked = Value;
  const TvgLiveCheck live(this);
  // FIsChecked is already set here, so handlers of the other buttons see this one checked. With A
  // checked and B clicked, A turns false and fires its OnChange first, then B fires its own.
  // Unchecking passes false and so never searches the group again.
  if (Value) UncheckGroup();
  if (!live.Alive()) return;
  RunStateTriggers("IsChecked");
  Repaint();
  if (OnChange) OnChange(this);
  if (live.Alive()) PushDataToBound();
}

void TvgRadioButton::SetData(const TvgVariant& Value) {
  if (const bool* b = std::get_if<bool>(&Value)) SetIsChecked(*b);
}

void TvgRadioButton::Click() {
  const TvgLiveCheck live(this);
  // Clicking a checked button changes nothing, yet the inherited Click still runs.
  SetIsChecked(true);
  if (live.Alive()) TvgTextControlBase::Click();
}

void TvgRadioButton::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  KeyDownClick(Key, KeyChar, Shift, false);
}

void TvgRadioButton::StyleApplied() {
  TvgTextControlBase::StyleApplied();
  if (FIsChecked) RunStateTriggers("IsChecked");
}

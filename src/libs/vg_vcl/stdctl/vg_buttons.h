// Buttons, check boxes and radio buttons of the scene: styled controls
// whose look follows their state through the style's triggers (IsPressed,
// IsChecked, IsMouseOver, IsFocused). The caption is drawn by the style's
// "text" part; a control whose style has none draws it itself.
//
// Ownership: the style instance is a child of the control (the tree owns
// it). GUI thread only.
#pragma once

#include "vg_control.h"
#include "vg_objects.h"

// What the captioned controls share: the Text property shown in the
// style's "text" part, or drawn centred by the control without one.
class TvgTextControlBase : public TvgControl, public IvgTextControl {
  VG_CLASS(TvgTextControlBase)
 public:
  using TvgControl::TvgControl;

  UnicodeString GetText() const override { return FText; }
  void SetText(const UnicodeString& Value) override;
  const UnicodeString& Text() const { return FText; }

  void StyleApplied() override;
  void Paint() override;

 protected:
  IvgTextControl* TextControl() override { return this; }
  // The style's "text" part, when it is a text object.
  TvgText* TextPart();
  // Key handling of the clickable controls: the key goes to the control
  // first, then Space (and Enter where AEnterClicks) is taken and clicks.
  void KeyDownClick(Word& Key, WideChar& KeyChar, TShiftState Shift, bool AEnterClicks);

 private:
  UnicodeString FText;
};

// A push button: pressed while the pointer holds it, or, with StaysPressed,
// toggled by each click. Space and Enter click a focused button.
class TvgCustomButton : public TvgTextControlBase {
  VG_CLASS(TvgCustomButton)
 public:
  explicit TvgCustomButton(TComponent* AOwner);

  bool IsPressed() const { return FIsPressed; }
  void SetIsPressed(bool Value);
  bool StaysPressed() const { return FStaysPressed; }
  void SetStaysPressed(bool Value) { FStaysPressed = Value; }

  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void Click() override;
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void StyleApplied() override;

 private:
  bool FIsPressed = false;
  bool FStaysPressed = false;
};

class TvgButton : public TvgCustomButton {
  VG_CLASS(TvgButton)
 public:
  using TvgCustomButton::TvgCustomButton;
};

// A box with a check mark and a caption; a click or Space toggles it.
class TvgCheckBox : public TvgTextControlBase {
  VG_CLASS(TvgCheckBox)
 public:
  explicit TvgCheckBox(TComponent* AOwner);

  bool IsChecked() const { return FIsChecked; }
  void SetIsChecked(bool Value);

  void Click() override;
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void StyleApplied() override;
  TvgVariant GetData() const override { return FIsChecked; }
  void SetData(const TvgVariant& Value) override;

  // Fires after every change of IsChecked, from the user or from code.
  TvgNotifyEvent OnChange;

 private:
  bool FIsChecked = false;
};

// One of a group of choices: checking it unchecks every other radio button
// of the scene whose GroupName is exactly the same. A click only checks;
// code may uncheck, so that a group may have none checked.
class TvgRadioButton : public TvgTextControlBase {
  VG_CLASS(TvgRadioButton)
 public:
  explicit TvgRadioButton(TComponent* AOwner);

  bool IsChecked() const { return FIsChecked; }
  void SetIsChecked(bool Value);
  const AnsiString& GroupName() const { return FGroupName; }
  void SetGroupName(const AnsiString& Value) { FGroupName = Value; }

  void Click() override;
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void StyleApplied() override;
  TvgVariant GetData() const override { return FIsChecked; }
  void SetData(const TvgVariant& Value) override;

  TvgNotifyEvent OnChange;

 private:
  void UncheckGroup();
  bool FIsChecked = false;
  AnsiString FGroupName;
};

// The click keys of a focused button-like control: Space and Enter.
bool vgIsClickKey(Word Key, WideChar KeyChar);

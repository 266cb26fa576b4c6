// Buttons drawn from picture strips: one picture holds the looks of a
// button side by side (up, hot, down, disabled; check boxes the same four
// again for the checked state) and the button shows the frame of its state.
// TvgPngButton2 is a light button of its own; the others build on the
// four-bitmap state button: a plain button, its three-slice stretching
// variant, a check box, a radio box, a tab that shows its page, and the
// maximise button of a skinned window.
//
// Ownership: the state bitmaps are shared by the buttons whose frames hold
// the same pixels (see TvgBitmapStateButton); pictures stay the resource
// manager's. GUI thread only.
#pragma once

#include "vg_statebutton.h"
#include "vg_v4.h"

// A strip button on a plain visual object: PicCount frames (4: up, hot,
// down, disabled; 5: up, hot, down, default, disabled). It takes the frame's
// size when it paints.
class TvgPngButton2 : public TvgVisualObject {
  VG_CLASS(TvgPngButton2)
 public:
  enum Tv2ButtonState { v2bsUp, v2bsHot, v2bsDown, v2sDefault, v2bsDisable };

  explicit TvgPngButton2(TComponent* AOwner);

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value);
  Integer PicCount() const { return fPicCount; }
  void SetPicCount(Integer Value);
  bool IsDown() const { return FIsDown; }
  void SetIsDown(bool Value);
  Tv2ButtonState ButtonStyle() const { return fButtonStyle; }
  // The frame the current state shows; -1 for none.
  Integer FrameIndex();

  void Paint() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void InvalidateEnabled() override;

 private:
  void SetState(Tv2ButtonState s);
  UnicodeString Fv4ResName;
  Integer fPicCount = 4;
  Tv2ButtonState fButtonStyle = v2bsUp;
  bool FIsDown = false;
};

// The state button filled from a strip of v4PicCount frames.
class TvgPngButton : public TvgBitmapStateButton {
  VG_CLASS(TvgPngButton)
 public:
  explicit TvgPngButton(TComponent* AOwner);

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  virtual void Setv4ResName(const UnicodeString& Value);
  // Cuts the strip into the four state bitmaps.
  virtual void InitPic();
  Integer v4PicCount() const { return Fv4PicCount; }
  void Setv4PicCount(Integer Value);

  void Paint() override;
  void PrefetchPaintState() const override;
  void Assign2(TvgObject* Source) override;

  bool HasInited = false;

 protected:
  // Frame i of the strip into the slot, shared with the other buttons that
  // cut the same pixels; false (slot untouched) when there is none.
  bool CutFrame(TvgBitmap& strip, Integer i, std::shared_ptr<TvgBitmap>& slot);

  UnicodeString Fv4ResName;
  Integer Fv4PicCount = 4;
};

// Eight frames: unchecked up, hot, down, disabled, then the same checked.
// IsPressed is the checked state; a click toggles it.
class TvgPngCheckBox : public TvgPngButton {
  VG_CLASS(TvgPngCheckBox)
 public:
  explicit TvgPngCheckBox(TComponent* AOwner);
  void InitPic() override;
  void SetIsPressed(bool Value) override;
  void Click() override;
};

// Pressing one releases every other radio box of the scene whose GroupName
// is exactly the same.
class TvgPngRadioBox : public TvgPngButton {
  VG_CLASS(TvgPngRadioBox)
 public:
  explicit TvgPngRadioBox(TComponent* AOwner);
  const AnsiString& GroupName() const { return FGroupName; }
  void SetGroupName(const AnsiString& v) { FGroupName = v; }
  void Click() override;

 private:
  AnsiString FGroupName = "G1";
};

// Toggles the window background "bg" between maximised and restored,
// unless the button has a click handler of its own.
class TvgPngButtonMax : public TvgPngButton {
  VG_CLASS(TvgPngButtonMax)
 public:
  explicit TvgPngButtonMax(TComponent* AOwner);
  bool IsAutoMaxForm() const { return FIsAutoMaxForm; }
  void SetIsAutoMaxForm(bool v) { FIsAutoMaxForm = v; }
  void Click() override;

 private:
  bool FIsAutoMaxForm = true;
};

// Each frame stretched three-slice to the button's width; the button takes
// the picture's height.
class TvgPngButtonW : public TvgPngButton {
  VG_CLASS(TvgPngButtonW)
 public:
  explicit TvgPngButtonW(TComponent* AOwner);
  void InitPic() override;
  Integer v4si_left() const { return Fv4si_left; }
  void Setv4si_left(Integer Value);
  Integer v4si_Right() const { return Fv4si_Right; }
  void Setv4si_Right(Integer Value);

  void SetWidth(Single Value) override;
  void RecalcLocalMatrix() override;
  void Paint() override;
  void Assign2(TvgObject* Source) override;

 private:
  Integer Fv4si_left = 10, Fv4si_Right = 10;
  // The inputs of the last build, to skip a rebuild with the same result.
  const TvgBitmap* FLastPic = nullptr;
  Integer FLastW = -1, FLastH = -1, FLastL = 0, FLastR = 0, FLastCount = 0;
};

// A tab: pressing it releases the other tabs of its group and hides their
// pages (LinkObj), shows its own page and moves it into LinkShowObj.
class TvgTab4 : public TvgPngButtonW {
  VG_CLASS(TvgTab4)
 public:
  explicit TvgTab4(TComponent* AOwner);
  const AnsiString& GroupName() const { return FGroupName; }
  void SetGroupName(const AnsiString& v) { FGroupName = v; }
  const AnsiString& LinkObj() const { return FLinkObj; }
  void SetLinkObj(const AnsiString& v) { FLinkObj = v; }
  const AnsiString& LinkShowObj() const { return FLinkShowObj; }
  void SetLinkShowObj(const AnsiString& v) { FLinkShowObj = v; }
  void Click() override;

 private:
  AnsiString FGroupName = "G1", FLinkObj, FLinkShowObj;
};

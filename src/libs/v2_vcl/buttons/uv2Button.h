// The clickable skinned objects: the button base with its four-state
// machine, push buttons and tabs painted from a strip of frames, an
// invisible click area, a picture button with a border, check and radio
// boxes from an eight-frame strip, and the placeholder that keeps a real
// window control at its layout rectangle.
//
// Tabs and radio boxes form groups through the manager's group operations
// (Tv2CustMng::SetTabDown, SetRadioBoxChecked, SetVclVisible). A picture
// that is missing or does not decode leaves a control uninitialised; it
// then paints the placeholder. GUI thread only.
#pragma once

#include <memory>

#include "bitmap32.h"
#include "forms.h"
#include "uv2Base.h"

class Tv2CustButton : public Tv2Base {
  VG_CLASS(Tv2CustButton)
 public:
  explicit Tv2CustButton(Tv2CustMng* AMng);

  bool IsDown() const { return FIsDown; }
  virtual void SetIsDown(bool v) { FIsDown = v; }
  // Frames in the strip, at least 1.
  Integer PicCount() const { return FPicCount; }
  void SetPicCount(Integer v);
  const UnicodeString& SKinFileName() const { return FSKinFileName; }
  virtual void SetSKinFileName(const UnicodeString& v) { FSKinFileName = v; }
  bool Enable() const { return FEnable; }
  virtual void SetEnable(bool v);
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool /*v*/) {}

  Tv2ButtonState ButtonStyle() const { return fButtonStyle; }
  bool HasInited() const { return fHasInited; }
  // Size of one frame of the strip.
  Integer FrameWidth() const { return _Width; }
  Integer FrameHeight() const { return _Height; }

  void DoMouseEnter() override;
  void DoMouseLeave() override;
  void DoMouseDown(plat::MouseButton b, unsigned Shift, Integer X, Integer Y) override;
  void DoMouseUp(plat::MouseButton b, unsigned Shift, Integer X, Integer Y) override;
  void DoClick() override;

 protected:
  void SetState(Tv2ButtonState s);
  bool DesignMode() const;

  bool FIsDown = false;
  Integer FPicCount = 5;
  UnicodeString FSKinFileName;
  bool fHasInited = false;
  bool FEnable = true;
  bool FAutoSize = false;
  Tv2ButtonState fButtonStyle = v2bsUp;
  Integer _Width = 0, _Height = 0;
};

class Tv2Button : public Tv2CustButton {
  VG_CLASS(Tv2Button)
 public:
  explicit Tv2Button(Tv2CustMng* AMng);

  void SetSKinFileName(const UnicodeString& v) override;
  const plat::TBitmap32& Bitmap() const { return fBitmap; }
  // The frame a paint shows now.
  Integer FrameIndex() const;

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  plat::TBitmap32 fBitmap;
  // The last frame stretched to the object's size, kept between paints.
  plat::TBitmap32 fStretched;
  Integer fStretchedIndex = -1;
};

class Tv2Tab : public Tv2Button {
  VG_CLASS(Tv2Tab)
 public:
  using Tv2Button::Tv2Button;

  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer v) { FGroupIndex = v; }
  // Name of the Tv2Vcl shown with this tab.
  const AnsiString& VclName() const { return FVclName; }
  void SetVclName(const AnsiString& v) { FVclName = v; }

  void SetIsDown(bool v) override;
  void DoClick() override;

 private:
  Integer FGroupIndex = 0;
  AnsiString FVclName;
};

// An invisible click area with the whole state machine.
class Tv2sButton : public Tv2CustButton {
  VG_CLASS(Tv2sButton)
 public:
  using Tv2CustButton::Tv2CustButton;

  Integer MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(Integer v);
  Integer Tag2 = 0;

  void SetSKinFileName(const UnicodeString& v) override;

 private:
  Integer FMasterAlpha = 0;
};

// A picture with a 2-pixel margin in state bitmaps 6 pixels larger than it;
// the object is 12 pixels larger. The owner may decorate the hot and down
// bitmaps from OnSetSkinFile.
class Tv2PngButton : public Tv2CustButton {
  VG_CLASS(Tv2PngButton)
 public:
  explicit Tv2PngButton(Tv2CustMng* AMng);

  Integer MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(Integer v);
  Integer Tag2 = 0;
  Tv2NotifyEvent OnSetSkinFile;

  plat::TBitmap32& Bitmap32() { return fBitmap32; }
  plat::TBitmap32& b32up() { return fup; }
  plat::TBitmap32& b32hot() { return fHot; }
  plat::TBitmap32& b32down() { return fdown; }

  void SetSKinFileName(const UnicodeString& v) override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  plat::TBitmap32 fBitmap32, fup, fHot, fdown, fDis;
  Integer FMasterAlpha = 255;
};

class Tv2CheckBox : public Tv2CustButton {
  VG_CLASS(Tv2CheckBox)
 public:
  explicit Tv2CheckBox(Tv2CustMng* AMng);

  bool Checked() const { return FChecked; }
  virtual void SetChecked(bool v);

  void SetSKinFileName(const UnicodeString& v) override;
  void SetAutoSize(bool v) override;
  Integer FrameIndex() const;

  void DoClick() override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 protected:
  // For a radio box's constructor: its own picture.
  Tv2CheckBox(Tv2CustMng* AMng, const UnicodeString& skin, const UnicodeString& caption);

 private:
  bool FChecked = false;
  plat::TBitmap32 fBitmap;
  std::vector<plat::TBitmap32> fFrames;
};

class Tv2RadioBox : public Tv2CheckBox {
  VG_CLASS(Tv2RadioBox)
 public:
  explicit Tv2RadioBox(Tv2CustMng* AMng);

  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer v) { FGroupIndex = v; }

  void SetChecked(bool v) override;
  void DoClick() override;

 private:
  Integer FGroupIndex = 0;
};

// Keeps a real window control (not owned) at the object's rectangle and
// visibility; a control freed elsewhere is dropped.
class Tv2Vcl : public Tv2Base {
  VG_CLASS(Tv2Vcl)
 public:
  using Tv2Base::Tv2Base;

  plat::Control* VclControl() const { return FVclLife.expired() ? nullptr : FVclControl; }
  void SetVclControl(plat::Control* v);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer v) { FGroupIndex = v; }
  bool IsMakeIntf() const { return FIsMakeIntf; }
  void SetIsMakeIntf(bool v) { FIsMakeIntf = v; }

  void SetVisible(bool v) override;
  void DoSetDispRect(const plat::Rect& r) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  void Apply();
  plat::Control* FVclControl = nullptr;
  std::weak_ptr<const void> FVclLife;
  Integer FGroupIndex = 0;
  bool FIsMakeIntf = true;
};

// The layouts' text inputs: a one-line edit and a memo, each a skinned
// object that owns a real edit control inset by 2 pixels in a light frame.
//
// While the control has the keyboard focus the object is "edited" and
// shows its hover look; losing the focus ends both, and the next pointer
// move over the control brings the hover look back once. Visible, Enable,
// the caption and the font pass through to the control.
//
// The control is made with the object and freed with it. GUI thread only.
#pragma once

#include <memory>

#include "stdctls.h"
#include "uv2Button.h"
#include "uv2CustMng.h"
#include "uv2Host.h"

// The shared part of Tv2Edit and Tv2Memo; TCtl is the control they host.
template <class TCtl>
class Tv2TextHost : public Tv2CustButton {
 public:
  explicit Tv2TextHost(Tv2CustMng* AMng) : Tv2CustButton(AMng), FObj(std::make_unique<TCtl>()) {
    v2HostAttach(*this, *FObj, Tv2HostFit::Inset, false);
    FObj->OnFocusIn = [this](plat::NativeControl*) {
      DoMouseEnter();
      _IsEdited = true;
      Repaint();
    };
    FObj->OnFocusOut = [this](plat::NativeControl*) {
      _IsEdited = false;
      Changed();
      DoMouseLeave();
      SetIsMouseEnter(false);
      Repaint();
    };
    FObj->OnMouseMove = [this](plat::NativeControl*, unsigned, int, int) {
      if (IsMouseEnter()) return;
      DoMouseEnter();
      Repaint();
    };
    SetDispRect({10, 10, 140, 30});
  }
  ~Tv2TextHost() override {
    FObj->OnFocusIn = nullptr;
    FObj->OnFocusOut = nullptr;
    FObj->OnMouseMove = nullptr;
  }

  TCtl& Obj() { return *FObj; }
  bool ReadOnly() const { return FObj->ReadOnly(); }
  void SetReadOnly(bool v) { FObj->SetReadOnly(v); }
  // The control has the keyboard focus.
  bool IsEdited() const { return _IsEdited; }

  void SetVisible(bool v) override {
    Tv2CustButton::SetVisible(v);
    if (FObj) v2HostFollow(*this, *FObj);
  }
  void SetEnable(bool v) override {
    Tv2CustButton::SetEnable(v);
    FObj->SetEnabled(v);
  }
  void SetCaption(const UnicodeString& v) override {
    Tv2CustButton::SetCaption(v);
    FObj->SetText(v);
  }
  void SetFontSize(Integer v) override {
    Tv2CustButton::SetFontSize(v);
    FObj->SetFont(Font());
  }
  void SetFontName(const UnicodeString& v) override {
    Tv2CustButton::SetFontName(v);
    FObj->SetFont(Font());
  }
  void SetFontColor(const AnsiString& v) override {
    Tv2CustButton::SetFontColor(v);
    FObj->SetFont(Font());
  }
  void SetFontIsBold(bool v) override {
    Tv2CustButton::SetFontIsBold(v);
    FObj->SetFont(Font());
  }
  void DoSetDispRect(const plat::Rect& ANew) override {
    Tv2CustButton::DoSetDispRect(ANew);
    if (FObj) v2HostPlace(*this, *FObj, Tv2HostFit::Inset);
  }
  void DoPaint(plat::TBitmap32& Buffer) override {
    v2PaintHostFrame(Buffer, DispRect());
    v2HostFollow(*this, *FObj);
  }
  void DoDesignPaint(plat::TBitmap32& Buffer) override {
    v2PaintHostFrame(Buffer, DispRect());
    v2HostFollow(*this, *FObj);
  }

 private:
  // The manager paints the change now: focus and hover come from the
  // control, not through the manager's own input.
  void Repaint() {
    Changed();
    if (Mng()) Mng()->Invalidate2();
  }

  std::unique_ptr<TCtl> FObj;
  bool _IsEdited = false;
};

class Tv2Edit : public Tv2TextHost<plat::NativeEdit> {
  VG_CLASS(Tv2Edit)
 public:
  explicit Tv2Edit(Tv2CustMng* AMng) : Tv2TextHost(AMng) {}
};

class Tv2Memo : public Tv2TextHost<plat::NativeMemo> {
  VG_CLASS(Tv2Memo)
 public:
  explicit Tv2Memo(Tv2CustMng* AMng) : Tv2TextHost(AMng) {}
};

// What the skinned objects that own a real window control share: the
// control sits on the object's manager (the scene), over the object's
// rectangle or inset by 2 pixels inside it, shows only outside design mode,
// and the objects with an inset control paint a white box in a light frame
// around it.
//
// The control belongs to the object and goes with it. GUI thread only.
#pragma once

#include <memory>

#include "bitmap32.h"
#include "forms.h"
#include "uv2Base.h"

// Where the control goes in the object's rectangle.
enum class Tv2HostFit { Rect, Inset };

// The control's bounds for the object's rectangle: the rectangle, or inset
// by 2 pixels on every side; a side left under 0 (an object under 4 pixels
// wide or high) gives size 0 on that side.
plat::Rect v2HostBounds(const plat::Rect& r, Tv2HostFit fit);

// Puts the control on the object's manager at the object's place, visible
// outside design mode unless startHidden.
void v2HostAttach(const Tv2Base& obj, plat::Control& ctl, Tv2HostFit fit, bool startHidden);
void v2HostPlace(const Tv2Base& obj, plat::Control& ctl, Tv2HostFit fit);
// Visible exactly when the object is visible and the manager is not in
// design mode.
void v2HostFollow(const Tv2Base& obj, plat::Control& ctl);

// The look around an inset control: the rectangle white inside a 1-pixel
// frame of #B7CEDC.
void v2PaintHostFrame(plat::TBitmap32& buf, const plat::Rect& r);
// The designer's look of an object whose control covers it: half-
// transparent olive with the object's name.
void v2DrawHostDesign(plat::TBitmap32& buf, const Tv2Base& obj);
// The frame's colour as an opaque pixel.
constexpr std::uint32_t kv2HostFrameColor = 0xFFB7CEDCu;

// An object whose control covers its whole rectangle: hidden in design
// mode, where the object shows the designer's olive box with its name.
template <class TCtl>
class Tv2RectHost : public Tv2Base {
 public:
  Tv2RectHost(Tv2CustMng* AMng, bool startHidden, const plat::Rect& initial)
      : Tv2Base(AMng), FObj(std::make_unique<TCtl>()) {
    v2HostAttach(*this, *FObj, Tv2HostFit::Rect, startHidden);
    SetDispRect(initial);
  }

  TCtl& Obj() { return *FObj; }
  const TCtl& Obj() const { return *FObj; }

  void SetVisible(bool v) override {
    Tv2Base::SetVisible(v);
    if (FObj) v2HostFollow(*this, *FObj);
  }
  void DoSetDispRect(const plat::Rect& ANew) override {
    Tv2Base::DoSetDispRect(ANew);
    if (FObj) v2HostPlace(*this, *FObj, Tv2HostFit::Rect);
  }
  void DoPaint(plat::TBitmap32&) override { v2HostFollow(*this, *FObj); }
  void DoDesignPaint(plat::TBitmap32& Buffer) override {
    v2DrawHostDesign(Buffer, *this);
    v2HostFollow(*this, *FObj);
  }

 private:
  std::unique_ptr<TCtl> FObj;
};

/*
 * Ties a real control to a skinned object: attaching sets its first visibility, parent and place,
 * while later moves and visibility changes are recomputed from the object's current state.
 */
#include "uv2Host.h"

#include <algorithm>

#include "uv2CustMng.h"
#include "uv2Paint.h"

namespace {
// The light frame and the white inside leave the control this margin.
constexpr int kInset = 2;
}  // namespace

// An object 3 wide and 30 high at (10, 10), inset, gives {12, 12, 12, 38}: width 0, height 26.
plat::Rect v2HostBounds(const plat::Rect& r, Tv2HostFit fit) {
  const int m = fit == Tv2HostFit::Inset ? kInset : 0;
  return {r.Left + m, r.Top + m, r.Left + m + std::max(r.Width() - 2 * m, 0),
          r.Top + m + std::max(r.Height() - 2 * m, 0)};
}

void v2HostPlace(const Tv2Base& obj, plat::Control& ctl, Tv2HostFit fit) {
  const plat::Rect b = v2HostBounds(obj.DispRect(), fit);
  ctl.SetBounds(b.Left, b.Top, b.Width(), b.Height());
}

void v2HostAttach(const Tv2Base& obj, plat::Control& ctl, Tv2HostFit fit, bool startHidden) {
  // Set before the parent, so a control that starts hidden does not appear on the manager first.
  ctl.SetVisible(!startHidden && !v2InDesign(obj));
  if (obj.Mng()) ctl.SetParent(obj.Mng());
  v2HostPlace(obj, ctl, fit);
}

void v2HostFollow(const Tv2Base& obj, plat::Control& ctl) {
  const bool on = obj.Visible() && !v2InDesign(obj);
  // Paints call this too, so a control already in the right state is left alone.
  if (ctl.Visible() != on) ctl.SetVisible(on);
}

void v2PaintHostFrame(plat::TBitmap32& buf, const plat::Rect& r) {
  buf.FillRect(r, 0xFFFFFFFFu);
  buf.FrameRect(r, kv2HostFrameColor);
}

void v2DrawHostDesign(plat::TBitmap32& buf, const Tv2Base& obj) { v2DrawDesignFrame(buf, obj.DispRect(), obj.Name()); }

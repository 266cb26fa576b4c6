/*
 * Turns mouse events into hover, press and click state for two window controls and paints them
 * from frames of a skin strip. The base class tracks the pointer and reports through HotChanged,
 * Pressed and Released; the check box maps these hooks to a frame state, while the push button
 * reads Hot() as it paints. Both load through LoadStrip and draw through PaintFrame, but one cuts
 * the strip into a bitmap per state and the other keeps it whole and picks a frame by index. A
 * non-empty skin name is the sign that there is something to paint.
 */
#include "uv2VclButton.h"

#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"

namespace {

constexpr int kButtonFrames = 4;
constexpr int kCheckBoxFrames = 8;
constexpr int kCheckedFrames = 4;   // the checked frames follow the four states
constexpr int kCaptionPoints = 9;

}  // namespace

// ---- TV2VclPushButton ---------------------------------------------------------------

void TV2VclPushButton::SetCaption(const UnicodeString& v) {
  if (v == FCaption) return;
  FCaption = v;
  InvalidateAll();
}

void TV2VclPushButton::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  // Forgetting the press means that one begun before disabling cannot end as a click after
  // enabling again.
  FPressed = false;
  FHot = false;
  InvalidateAll();
}

void TV2VclPushButton::SetColor(std::uint32_t v) {
  FColor = v;
  InvalidateAll();
}

void TV2VclPushButton::SetButtonStyle(bool ADefault) {
  if (ADefault == FIsFocused) return;
  FIsFocused = ADefault;
  InvalidateAll();
}

void TV2VclPushButton::SetHot(bool v) {
  // Mouse moves arrive in a stream; HotChanged, and the repaint it causes, must run just when the
  // pointer crosses the edge.
  if (v == FHot) return;
  FHot = v;
  HotChanged();
}

void TV2VclPushButton::MouseDown(plat::MouseButton b, int, int, unsigned, plat::ClickKind) {
  if (!FEnabled) return;
  if (b == plat::MouseButton::Left) FPressed = true;
  Pressed(b);
}

void TV2VclPushButton::MouseUp(plat::MouseButton b, int x, int y, unsigned) {
  // Worked out before FPressed is cleared below: a click needs a left press that began here and a
  // release inside the client area, so dragging off before release cancels it.
  const bool click = FEnabled && b == plat::MouseButton::Left && FPressed && ClientRect().Contains(x, y);
  if (b == plat::MouseButton::Left) FPressed = false;
  if (!FEnabled) return;
  // FAlive dies with the control, so an expired copy after the Released hook means that no member
  // may be touched.
  const std::weak_ptr<bool> alive = FAlive;
  Released(b);
  if (!click || alive.expired()) return;
  if (const TClickEvent handler = OnClick) handler(this);  // a copy: it may free the control
}

void TV2VclPushButton::MouseMove(int x, int y, unsigned) {
  if (FEnabled) SetHot(ClientRect().Contains(x, y));
}

void TV2VclPushButton::MouseLeave() {
  if (FEnabled) SetHot(false);
}

bool TV2VclPushButton::LoadStrip(const UnicodeString& name, int frames, plat::TBitmap32& strip, int& frameWidth,
                                 int& frameHeight) {
  plat::TBitmap32 pic;
  if (name.empty() || !LoadBitmap32FromFile(pic, v4Func.AppPath + name)) return false;
  if (pic.Width / frames == 0) return false;  // narrower than its frames: nothing to show
  // Integer division drops spare columns: a strip 203 wide with 4 frames gives frames of 50, and
  // the last 3 columns are not shown.
  frameWidth = pic.Width / frames;
  frameHeight = pic.Height;
  strip = std::move(pic);
  return true;
}

void TV2VclPushButton::PaintFrame(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty,
                                  const plat::TBitmap32& strip, int index, int frameWidth, int frameHeight) const {
  // dirty is in control coordinates and the surface is not, so it is shifted by the control's
  // origin: left 10 with ox 100 clips from 110.
  const plat::Rect clip{dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy};
  plat::StretchDraw(surface, clip, {ox, oy, ox + frameWidth, oy + frameHeight}, strip,
                    {index * frameWidth, 0, (index + 1) * frameWidth, frameHeight}, plat::DrawSettings{});
}

// ---- TV2VclButton ---------------------------------------------------------------------

void TV2VclButton::SetSkinFileName(const UnicodeString& name) {
  plat::TBitmap32 strip;
  int w = 0, h = 0;
  if (!LoadStrip(name, kButtonFrames, strip, w, h)) return;
  _Width = w;
  _Height = h;
  SetBounds(Left(), Top(), w, h);
  // The order must match the frames in the strip, since position i is cut from x = i * w.
  plat::TBitmap32* frames[kButtonFrames] = {&fup, &fHot, &fdown, &fDis};
  for (int i = 0; i < kButtonFrames; ++i) {
    if (!frames[i]->SetSize(w, h)) return;
    frames[i]->Draw({0, 0, w, h}, {i * w, 0, (i + 1) * w, h}, strip);
  }
  FSkinFileName = name;
  InvalidateAll();
}

void TV2VclButton::Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  if (FSkinFileName.empty()) return;
  const plat::TBitmap32& frame = FIsDown ? fdown : Hot() ? fHot : fup;
  // Each state bitmap holds a single frame, hence index 0.
  PaintFrame(surface, ox, oy, dirty, frame, 0, Width(), Height());
}

// ---- TV2VclCheckBox -------------------------------------------------------------------

void TV2VclCheckBox::SetSkinFileName(const UnicodeString& name) {
  int w = 0, h = 0;
  // Loading straight into fup is fine because LoadStrip leaves it untouched on failure, so the old
  // skin stays.
  if (!LoadStrip(name, kCheckBoxFrames, fup, w, h)) return;
  _Width = w;
  _Height = h;
  SetBounds(Left(), Top(), w, h);
  FSkinFileName = name;
  InvalidateAll();
}

void TV2VclCheckBox::SetButtonState(Tv2ButtonState s) {
  if (s == fButtonStyle) return;
  fButtonStyle = s;
  InvalidateAll();
}

void TV2VclCheckBox::HotChanged() { SetButtonState(Hot() ? v2bsHot : v2bsUp); }

void TV2VclCheckBox::Pressed(plat::MouseButton) { SetButtonState(v2bsDown); }

void TV2VclCheckBox::Released(plat::MouseButton) {
  // Leaves the state alone if the pointer crossed the edge during the press, as HotChanged has
  // then already set up or hot.
  if (fButtonStyle == v2bsDown) SetButtonState(v2bsUp);
}

void TV2VclCheckBox::Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  if (FSkinFileName.empty()) return;
  // Relies on the numeric order of Tv2ButtonState matching the strip: state value 1 is frame 1
  // unchecked and frame 5 checked.
  const int index = int(fButtonStyle) + (FChecked ? kCheckedFrames : 0);
  PaintFrame(surface, ox, oy, dirty, fup, index, _Width, _Height);
  if (Caption().empty()) return;
  plat::Font32 font;
  font.Size = kCaptionPoints;
  const plat::Rect client{ox, oy, ox + Width(), oy + Height()};
  // The caption must stay inside both the control and the area being repainted.
  const plat::Rect clip = plat::IntersectRect(client, {dirty.Left + ox, dirty.Top + oy, dirty.Right + ox,
                                                       dirty.Bottom + oy});
  plat::DrawText(surface, clip, ox, oy, font, plat::EllipsizeWord(font, Caption(), Width()));
}

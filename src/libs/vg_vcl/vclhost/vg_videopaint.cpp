/*
 * Shows a named skin picture as the background of a video area, in two ways. TvgVideoPaint hands
 * the picture to its hosted control, which stretches it; TvgVideoPaint2 stretches it into a bitmap
 * of its own and paints that in the scene. In both, setting the name switches to ptBack, and a
 * resize while in ptBack loads the picture again.
 */
#include "vg_videopaint.h"

#include <cmath>

#include "gfx.h"
#include "vg_canvas.h"
#include "vg_function.h"
#include "vg_resmanager.h"

VG_CLASS_BEGIN(TvgVideoPaint, TvgImage32)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgVideoPaint2, TvgRectangle)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
VG_CLASS_END

namespace {
// The skin picture of that name as a scene bitmap; nullptr when missing.
TvgBitmap* BackPicture(const UnicodeString& name) {
  TvgBitmap* b = nullptr;
  return !name.empty() && vgResManager().Get(name, b) && b && !b->IsEmpty() ? b : nullptr;
}

// The object's size rounded (halves to even); 0 when not a usable size.
int RoundedSize(Single v) {
  // The range check comes before the cast, since converting NaN or a value beyond int is
  // undefined. 24.5 gives 24, 25.5 gives 26, and exactly 0.5 still gives 0, which the caller turns
  // away.
  if (!std::isfinite(v) || v < 0.5f || v > 1e9f) return 0;
  return int(std::nearbyint(v));
}
}  // namespace

// ---- TvgVideoPaint -----------------------------------------------------------------------

void TvgVideoPaint::ShowBackImage() {
  // Set before the early returns, so that a name given before the control exists is shown by the
  // resize that makes it.
  FPaintType = ptBack;
  if (InDesign() || !Obj() || Fv4ResName.empty()) return;
  plat::TBitmap32* pic = nullptr;
  if (!vgResManager().Get32(Fv4ResName, pic) || !pic) return;
  Obj()->SetStretch(true);
  Obj()->SetPicture(*pic);
  HasInited = true;
}

void TvgVideoPaint::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  ShowBackImage();
}

void TvgVideoPaint::SetPaintType(TVideoPaintType Value) {
  FPaintType = Value;
  if (Value == ptBack) ShowBackImage();
}

void TvgVideoPaint::Resize() {
  // The base goes first because it may create the control that ShowBackImage needs.
  TvgImage32::Resize();
  if (FPaintType == ptBack) ShowBackImage();
}

void TvgVideoPaint::Paint() {
  // Calls the base's steps one by one instead of TvgImage32::Paint, which would draw the design
  // frame even when there is a picture to show.
  SyncBaseObj();
  TvgRectangle::Paint();
  TvgCanvas* cv = Canvas();
  if (!InDesign() || !cv) return;
  const TvgRect local = LocalRect();
  if (TvgBitmap* b = BackPicture(Fv4ResName))
    cv->DrawBitmap(b, {0, 0, Single(b->Width()), Single(b->Height())}, local, 1, false);
  else
    vgFunction().DrawControlDefRect(*cv, local);
}

// ---- TvgVideoPaint2 ----------------------------------------------------------------------

TvgVideoPaint2::TvgVideoPaint2(TComponent* AOwner)
    : TvgRectangle(AOwner), FBitmap(std::make_unique<TvgBitmap>(1, 1)) {}

TvgVideoPaint2::~TvgVideoPaint2() = default;

void TvgVideoPaint2::ShowBackImage() {
  FPaintType = ptBack;
  TvgBitmap* pic = BackPicture(Fv4ResName);
  if (!pic) return;
  const int w = RoundedSize(Width()), h = RoundedSize(Height());
  // An object of no size, or one beyond the picture cap, keeps its bitmap.
  if (w <= 0 || h <= 0 || !plat::SizeAllowed(w, h)) return;
  // Drawn aside first, so FBitmap is replaced only after the scene on the new bitmap has ended.
  TvgBitmap stretched(w, h);
  stretched.Clear(0);
  if (TvgCanvas* cv = stretched.Canvas(); cv && cv->BeginScene()) {
    cv->DrawBitmap(pic, {0, 0, Single(pic->Width()), Single(pic->Height())}, {0, 0, Single(w), Single(h)}, 1,
                   false);
    cv->EndScene();
  }
  stretched.BitmapChanged();
  FBitmap->Assign(&stretched);
  HasInited = true;
  Repaint();
}

void TvgVideoPaint2::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  ShowBackImage();
}

void TvgVideoPaint2::SetPaintType(TVideoPaintType Value) {
  FPaintType = Value;
  if (Value == ptBack) ShowBackImage();
}

void TvgVideoPaint2::Resize() {
  TvgRectangle::Resize();
  // Paint doesn't scale, so the background has to be made again for the new size.
  if (FPaintType == ptBack) ShowBackImage();
}

void TvgVideoPaint2::Paint() {
  TvgRectangle::Paint();
  TvgCanvas* cv = Canvas();
  if (!cv || FBitmap->IsEmpty()) return;
  const std::uint32_t state = cv->SaveCanvas();
  // The bitmap is drawn at its own size from the top left corner, and the clip cuts what sticks
  // out: a 320x240 bitmap in a 200x100 object shows its top left 200x100 pixels.
  cv->IntersectClipRect(LocalRect());
  const TvgRect whole{0, 0, Single(FBitmap->Width()), Single(FBitmap->Height())};
  cv->DrawBitmap(FBitmap.get(), whole, whole, AbsoluteOpacity(), true);
  cv->RestoreCanvas(state);
}

/*
 * Turns named skin pictures into the bitmap that a scene object shows, and paints that bitmap by
 * wrap mode or in nine pieces. In the picture classes a property setter stores its value, fetches
 * the picture by name, cuts or composes the wanted part in a temporary and copies it into FBitmap,
 * whose change handler is PictureChanged. A missing picture or an unusable count leaves the
 * earlier bitmap in place, so a failed step never shows a half-built one. The object lists at the
 * end own what is added to them, and the timer of the number manager frees entries that have
 * become fully transparent. The control classes are registered in one guarded step.
 */
#include "vg_v4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "gfx.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_canvas.h"
#include "vg_function.h"
#include "vg_resmanager.h"
#include "vg_sceneintf.h"
#include "vg_statebutton.h"
#include "vg_stdctl.h"
#include "vg_listbox.h"
#include "vg_v4ani.h"
#include "vg_v4button.h"
#include "vg_v4gifimage.h"
#include "vg_v4httpimage.h"
#include "vg_v4num.h"
#include "vg_v4panel.h"
#include "vg_linktext.h"
#include "vg_vclhosts.h"
#include "vg_videopaint.h"

VG_DEFINE_ENUM(TvgImageWrap, "vgImageOriginal", "vgImageFit", "vgImageStretch", "vgImageTile")

VG_CLASS_BEGIN(TvgImage4Base, TvgVisualObject)
  P::Object("BitmapMargins", &Self::BitmapMargins),
  P::Prop("WrapMode", &Self::WrapMode, &Self::SetWrapMode).Default(vgImageOriginal),
  P::Prop("DisableInterpolation", &Self::DisableInterpolation, &Self::SetDisableInterpolation).Default(false),
  P::Listed("OnBitmapLoaded", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TvgImage4, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgMultipleImage4, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("v4PicCount", &Self::v4PicCount, &Self::Setv4PicCount).Default(4),
  P::Prop("v4Index", &Self::v4Index, &Self::Setv4Index).Default(0),
VG_CLASS_END

VG_CLASS_BEGIN(TvgMultipleImageVH4, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("v4xIndex", &Self::v4xIndex, &Self::Setv4xIndex).Default(0),
  P::Prop("v4yIndex", &Self::v4yIndex, &Self::Setv4yIndex).Default(0),
  P::Prop("v4xCount", &Self::v4xCount, &Self::Setv4xCount).Default(13),
  P::Prop("v4yCount", &Self::v4yCount, &Self::Setv4yCount).Default(5),
  P::Prop("v4Index", &Self::v4Index, &Self::Setv4Index).Default(0),
VG_CLASS_END

VG_CLASS_BEGIN(TvgProgress4, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("Value", &Self::Value, &Self::SetValue).Default(0),
VG_CLASS_END

VG_CLASS_BEGIN(Tvgvol, TvgImage4)
  P::Prop("Vol", &Self::Vol, &Self::SetVol).Default(-1),
VG_CLASS_END

namespace {
// The frame drawn around picture objects in design mode.
constexpr TvgColor kDesignOutline = 0xA0909090u;
}  // namespace

// ---- Helpers -----------------------------------------------------------------------------

TvgBitmap* vgV4Picture(const UnicodeString& name) {
  if (name.empty()) return nullptr;
  TvgBitmap* b = nullptr;
  // b counts only when Get reports success; whatever it may hold after a failure is not passed on.
  return vgResManager().Get(name, b) ? b : nullptr;
}

// The sign tests come first, so the cap check is asked about positive sizes only.
bool vgV4SizeOk(Integer w, Integer h) { return w > 0 && h > 0 && plat::SizeAllowed(w, h); }

// nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
// 4. Both limits are tested before the cast, since casting a double outside the range of Integer
// is undefined.
Integer vgV4Round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r <= double(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  if (r >= double(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  return Integer(r);
}

void vgV4CopyRect(const TvgBitmap& Src, Integer sx, Integer sy, Integer w, Integer h, TvgBitmap& Dst, Integer dx,
                  Integer dy) {
  // Clip against the source, then against the destination, in 64 bits so
  // that no offset from a skin overflows.
  std::int64_t x0 = sx, y0 = sy, x1 = std::int64_t(sx) + w, y1 = std::int64_t(sy) + h;
  std::int64_t ox = std::int64_t(dx) - sx, oy = std::int64_t(dy) - sy;  // dst = src + offset
  // -ox is the source column that lands on column 0 of the destination. With sx 0 and dx -5, ox is
  // -5 and the copy starts at source column 5.
  x0 = std::max<std::int64_t>({x0, 0, -ox});
  y0 = std::max<std::int64_t>({y0, 0, -oy});
  // Dst.Width() - ox is the source column just past the destination's right edge. With a
  // destination 10 wide, sx 4 and dx 0, ox is -4 and the limit is 14.
  x1 = std::min<std::int64_t>({x1, Src.Width(), Dst.Width() - ox});
  y1 = std::min<std::int64_t>({y1, Src.Height(), Dst.Height() - oy});
  // Also catches a negative or zero w or h, before a pixel pointer is asked for.
  if (x1 <= x0 || y1 <= y0) return;
  const std::uint32_t* s = Src.StartLine();
  std::uint32_t* d = Dst.StartLine();
  // Rows are taken as tightly packed, four bytes a pixel, so the width is the stride of each
  // bitmap. memcpy allows no overlap: Src and Dst must not share the pixels copied.
  for (std::int64_t y = y0; y < y1; ++y)
    std::memcpy(d + std::size_t(y + oy) * std::size_t(Dst.Width()) + std::size_t(x0 + ox),
                s + std::size_t(y) * std::size_t(Src.Width()) + std::size_t(x0), std::size_t(x1 - x0) * 4);
}

void vgV4Log(const TvgObject& o, const char* text) {
  v4Func.Log(std::string(o.ClassName()) + " " + o.Name() + ": " + text);
}

// ---- TvgImage4Base -----------------------------------------------------------------------

TvgImage4Base::TvgImage4Base(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FBitmap(std::make_unique<TvgBitmap>(0, 0)),
      FBitmapMargins(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})) {
  FBitmap->OnChange = [this](TPersistent*) { PictureChanged(); };
  // The user's handler may free this object, so the live check is taken before the call and asked
  // before any member is touched again.
  FBitmap->OnThreadLoaded = [this](TPersistent*) {
    const TvgLiveCheck live(this);
    if (OnBitmapLoaded) OnBitmapLoaded(this);
    if (live.Alive() && !Destroying()) Repaint();
  };
  FBitmapMargins->OnChange = [this](TPersistent*) { Repaint(); };
}

TvgImage4Base::~TvgImage4Base() {
  MarkDestroying();
  // Both handlers capture this. They are cleared before the members go, so that nothing the bitmap
  // reports during destruction reaches an object already half gone.
  FBitmap->OnChange = nullptr;
  FBitmap->OnThreadLoaded = nullptr;
}

void TvgImage4Base::SetBitmap(const TvgBitmap* Value) {
  FBitmap->Assign(Value);
  Repaint();
}

void TvgImage4Base::SetWrapMode(TvgImageWrap Value) {
  if (FWrapMode == Value) return;
  FWrapMode = Value;
  Repaint();
}

// Effects are brought up to date before the repaint, so that the repaint does not show them made
// from the old picture.
void TvgImage4Base::PictureChanged() {
  UpdateEffects();
  Repaint();
}

void TvgImage4Base::SetData(const TvgVariant& Value) {
  // A variant that holds anything but text is ignored. The file goes into FBitmap itself, so the
  // handlers set in the constructor stay in force.
  if (const UnicodeString* s = std::get_if<UnicodeString>(&Value)) FBitmap->LoadFromFile(plat::ToAnsi(*s));
}

void TvgImage4Base::DrawDesignFrame() {
  if (TvgCanvas* cv = Canvas()) vgFunction().DrawControlDefRect(*cv, LocalRect());
}

// Cuts picture and object by the same margins: corners keep their size, edges stretch in one
// direction and the centre in both.
void TvgImage4Base::PaintNine(TvgCanvas& cv, TvgBitmap& b, Single opacity) {
  // Margins are clamped so that the two sides of either direction never
  // cross, in the picture and in the object: no piece is ever inverted.
  const Single bw = Single(b.Width()), bh = Single(b.Height());
  // Negative margins count as 0, and a pair too wide for the limit shrinks in proportion: 30 and
  // 10 in a limit of 20 give k = 0.5, so 15 and 5. The limit is the smaller of picture and object
  // size, which lets one pair serve both.
  const auto fit = [](Single a, Single c, Single limit) {
    a = std::max<Single>(a, 0);
    c = std::max<Single>(c, 0);
    if (a + c > limit && a + c > 0) {
      const Single k = limit / (a + c);
      a *= k;
      c *= k;
    }
    return std::pair{a, c};
  };
  auto [sl, sr] = fit(FBitmapMargins->Left(), FBitmapMargins->Right(), std::min(bw, FWidth));
  auto [st, sb] = fit(FBitmapMargins->Top(), FBitmapMargins->Bottom(), std::min(bh, FHeight));
  // With margins 10 and 20, a picture 100 wide and an object 300 wide, sx is 0, 10, 80, 100 and dx
  // is 0, 10, 280, 300: the middle column stretches from 70 to 270.
  const Single sx[4] = {0, sl, bw - sr, bw}, dx[4] = {0, sl, FWidth - sr, FWidth};
  const Single sy[4] = {0, st, bh - sb, bh}, dy[4] = {0, st, FHeight - sb, FHeight};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const TvgRect src{sx[col], sy[row], sx[col + 1], sy[row + 1]};
      const TvgRect dst{dx[col], dy[row], dx[col + 1], dy[row + 1]};
      // A margin of 0, or a pair that uses up the whole limit, leaves pieces without area; they
      // are skipped.
      if (src.Right <= src.Left || src.Bottom <= src.Top || dst.Right <= dst.Left || dst.Bottom <= dst.Top) continue;
      cv.DrawBitmap(&b, src, dst, opacity, FDisableInterpolation);
    }
}

void TvgImage4Base::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  const TvgRect local = LocalRect();
  if (InDesign() && !FLocked && !FInPaintTo) {
    vgDrawDesignFrame(*cv, local, kDesignOutline);
  }
  // A resource bitmap, where there is one, takes the place of the object's own pixels. The empty
  // test is made on the one chosen, and the tile case below divides by its width and height.
  TvgBitmap* b = FBitmap->ResourceBitmap();
  if (!b) b = FBitmap.get();
  if (b->IsEmpty()) return;
  const Single bw = Single(b->Width()), bh = Single(b->Height());
  const TvgRect whole{0, 0, bw, bh};
  // Margins win over the wrap mode: once one is set, FWrapMode has no effect.
  if (!FBitmapMargins->MarginEmpty()) {
    PaintNine(*cv, *b, AbsoluteOpacity());
    return;
  }
  switch (FWrapMode) {
    case vgImageOriginal: {
      // The canvas state is saved and restored around the clip, as the clip would otherwise stay
      // on for whatever is drawn next. The picture is drawn at its own size from the top left
      // corner, and the clip cuts off what reaches past the object.
      const std::uint32_t state = cv->SaveCanvas();
      cv->IntersectClipRect(local);
      cv->DrawBitmap(b, whole, whole, AbsoluteOpacity(), true);
      cv->RestoreCanvas(state);
      break;
    }
    case vgImageFit: {
      TvgRect r = whole;
      // Only a picture larger than the object in some direction is fitted; a smaller one keeps its
      // size and is just centred.
      if (bw > FWidth || bh > FHeight) vgRectFitIn(r, local);
      r = vgRectCenterIn(r, local);
      cv->DrawBitmap(b, whole, r, 1, FDisableInterpolation);
      break;
    }
    case vgImageStretch:
      cv->DrawBitmap(b, whole, local, 1, FDisableInterpolation);
      break;
    case vgImageTile: {
      const std::uint32_t state = cv->SaveCanvas();
      cv->IntersectClipRect(local);
      // The loops below run to cols and rows inclusive, which makes up for rounding down. A width
      // of 250 with a picture 100 wide gives 2.5, rounded to 2, and columns 0, 1 and 2 cover 300;
      // the clip removes the excess.
      const Integer cols = vgV4Round(double(FWidth) / bw), rows = vgV4Round(double(FHeight) / bh);
      const Single opacity = AbsoluteOpacity();
      for (Integer i = 0; i <= cols; ++i)
        for (Integer j = 0; j <= rows; ++j)
          cv->DrawBitmap(b, whole, vgRectShift(whole, Single(i) * bw, Single(j) * bh), opacity, true);
      cv->RestoreCanvas(state);
      break;
    }
  }
}

// ---- TvgImage4 ---------------------------------------------------------------------------

void TvgImage4::Setv4ResName(const UnicodeString& Value) {
  // The name is kept even when no picture is found. In that case the bitmap and HasInited stay as
  // they were.
  Fv4ResName = Value;
  if (TvgBitmap* pic = vgV4Picture(Value)) {
    FBitmap->Assign(pic);
    HasInited = true;
  }
}

void TvgImage4::Paint() {
  if (InDesign() && !HasInited) {
    DrawDesignFrame();
    return;
  }
  TvgImage4Base::Paint();
}

void TvgImage4::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  // Goes through the setter so that the copy fetches its own picture by name instead of only
  // taking over the text.
  if (auto* s = dynamic_cast<TvgImage4*>(Source); s && s != this) Setv4ResName(s->Fv4ResName);
}

// ---- TvgMultipleImage4 -------------------------------------------------------------------

void TvgMultipleImage4::Rebuild() {
  // The frame is cut into a temporary and copied over only when the cut succeeds, so each early
  // return keeps the picture shown before.
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  if (Fv4PicCount < 1) {
    vgV4Log(*this, "v4PicCount below 1, nothing built");
    return;
  }
  // An index out of range cuts nothing and leaves the old frame.
  TvgBitmap frame;
  if (vgFunction().SpliteBitmap(*pic, Fv4PicCount, frame, Fv4Index)) FBitmap->Assign(&frame);
}

// The index is neither clamped nor reset here. With index 3, lowering the count from 4 to 2 puts
// the index out of range, so the old frame stays until the index is set to 0 or 1.
void TvgMultipleImage4::Setv4PicCount(Integer Value) {
  Fv4PicCount = Value;
  Rebuild();
  Repaint();
}

void TvgMultipleImage4::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  Rebuild();
  Repaint();
}

void TvgMultipleImage4::Setv4Index(Integer Value) {
  Fv4Index = Value;
  Rebuild();
  Repaint();
}

void TvgMultipleImage4::Paint() {
  // The manager is asked by name at each design-mode paint, with no flag kept, so a picture that
  // becomes available later ends the design frame.
  if (InDesign() && !vgV4Picture(Fv4ResName)) {
    DrawDesignFrame();
    return;
  }
  TvgImage4Base::Paint();
}

void TvgMultipleImage4::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  auto* s = dynamic_cast<TvgMultipleImage4*>(Source);
  if (!s || s == this) return;
  // Each setter cuts anew, and only the last of them sees the name, count and index of the source
  // together.
  Setv4ResName(s->Fv4ResName);
  Setv4PicCount(s->Fv4PicCount);
  Setv4Index(s->Fv4Index);
}

// ---- TvgMultipleImageVH4 -----------------------------------------------------------------

void TvgMultipleImageVH4::Rebuild() {
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  if (Fv4xCount < 1 || Fv4yCount < 1) {
    vgV4Log(*this, "grid count below 1, nothing built");
    return;
  }
  // Same scheme as for the strip: the cell is cut aside and copied only on success, so an index
  // outside the grid must not be expected to blank the picture.
  TvgBitmap cell;
  if (vgFunction().SpliteBitmapVH(*pic, Fv4xCount, Fv4yCount, cell, Fv4xIndex, Fv4yIndex)) FBitmap->Assign(&cell);
}

namespace {
// v4Index from the cell and the row length, saturating on overflow.
Integer CellIndex(Integer x, Integer y, Integer xCount) {
  // In rows of 13, the cell x = 3, y = 2 has the index 2 * 13 + 3 = 29. The product is taken in 64
  // bits so that it cannot overflow before the clamp.
  const std::int64_t i = std::int64_t(y) * xCount + x;
  return Integer(std::clamp<std::int64_t>(i, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}
}  // namespace

void TvgMultipleImageVH4::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Setv4xIndex(Integer Value) {
  Fv4xIndex = Value;
  // Keeps v4Index in step with the cell. The column is not checked against v4xCount, so one past
  // the row end gives the index of a cell in the next row.
  Fv4Index = CellIndex(Fv4xIndex, Fv4yIndex, Fv4xCount);
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Setv4yIndex(Integer Value) {
  Fv4yIndex = Value;
  Fv4Index = CellIndex(Fv4xIndex, Fv4yIndex, Fv4xCount);
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Setv4xCount(Integer Value) {
  Fv4xCount = Value;
  // The cell is kept and the index follows the new row length: x = 3, y = 2 moves from index 29 to
  // 23 when the count goes from 13 to 10.
  Fv4Index = CellIndex(Fv4xIndex, Fv4yIndex, Fv4xCount);
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Setv4yCount(Integer Value) {
  // The number of rows plays no part in the index, so v4Index needs no update here.
  Fv4yCount = Value;
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Setv4Index(Integer Value) {
  Fv4Index = Value;
  if (Fv4xCount < 1) {
    // No row length to divide by: the cell stays as it is.
    vgV4Log(*this, "v4xCount below 1, index not applied");
  } else {
    // The inverse of CellIndex: 29 in rows of 13 gives x = 3 and y = 2. Division truncates toward
    // zero, so -1 gives x = -1 and y = 0, a cell outside the grid.
    Fv4xIndex = Value % Fv4xCount;
    Fv4yIndex = Value / Fv4xCount;
  }
  Rebuild();
  Repaint();
}

void TvgMultipleImageVH4::Paint() {
  TvgImage4Base::Paint();
  // Drawn after the base, so the frame lies over a bitmap that is still held from earlier.
  if (InDesign() && !vgV4Picture(Fv4ResName)) DrawDesignFrame();
}

void TvgMultipleImageVH4::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  auto* s = dynamic_cast<TvgMultipleImageVH4*>(Source);
  if (!s || s == this) return;
  Setv4ResName(s->Fv4ResName);
  // The counts go before the cell, so that the last two setters work out v4Index with the source's
  // row length; that is why v4Index is not copied itself.
  Setv4xCount(s->Fv4xCount);
  Setv4yCount(s->Fv4yCount);
  Setv4xIndex(s->Fv4xIndex);
  Setv4yIndex(s->Fv4yIndex);
}

// ---- TvgProgress4 ------------------------------------------------------------------------

void TvgProgress4::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  // Builds the bar again from the new picture. This relies on SetValue having no early return for
  // an unchanged value.
  SetValue(FValue);
}

void TvgProgress4::SetValue(Integer Value) {
  // The value is stored as given, so Value() may return 150 although the bar is drawn as 100
  // percent.
  FValue = Value;
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  // The two frames lie side by side, so one is half the picture wide; an odd last column is left
  // out.
  const Integer w = pic->Width() / 2, h = pic->Height();
  if (!vgV4SizeOk(w, h)) return;
  // The object takes the width of one frame; its height is left alone.
  SetWidth(Single(w));
  // The empty frame, then the filled part of the full frame over it; the
  // value is clamped so that nothing is read beyond the full frame.
  const Integer filled = Integer(std::int64_t(std::clamp(Value, 0, 100)) * w / 100);
  TvgBitmap bar(w, h);
  vgV4CopyRect(*pic, 0, 0, w, h, bar, 0, 0);
  // Without a canvas, or when the scene cannot begin, the bar keeps just the empty frame and is
  // still shown. EndScene pairs only with a BeginScene that succeeded.
  if (filled > 0 && bar.Canvas() && bar.Canvas()->BeginScene()) {
    const TvgRect part{0, 0, Single(filled), Single(h)};
    // Shifting the target by w gives its place in the full frame: with w = 150 and 49 filled,
    // columns 150 to 199 are drawn at 0 to 49.
    bar.Canvas()->DrawBitmap(pic, vgRectShift(part, Single(w), 0), part, 1, true);
    bar.Canvas()->EndScene();
  }
  // vgV4CopyRect writes straight into the pixels, so the change is announced by hand before the
  // bar is copied.
  bar.BitmapChanged();
  FBitmap->Assign(&bar);
}

// ---- Tvgvol ------------------------------------------------------------------------------

void Tvgvol::SetVol(Integer Value) {
  if (Value == FVol) return;
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  // Leaves before FVol is stored: a level sent while there is no picture is not remembered, and
  // the same level takes effect when sent again later.
  if (!pic) return;
  FVol = Value;
  // 4000 / 80 gives 50 percent, 8000 and above give 100, and anything below 80, negatives
  // included, ends as 0.
  Integer percent = std::min(Value / kUnitsPerPercent, 100);
  if (percent < 1) percent = 0;
  const Integer w = std::min(vgV4Round(double(pic->Width()) / 100.0 * percent), pic->Width());
  if (percent > 0 && w > 0) {
    TvgBitmap part(w, pic->Height());
    vgV4CopyRect(*pic, 0, 0, w, pic->Height(), part, 0, 0);
    part.BitmapChanged();
    FBitmap->Assign(&part);
  } else {
    // Level zero clears the bitmap held instead of building one of width 0.
    FBitmap->Clear(0);
  }
  Repaint();
}

void Tvgvol::Assign2(TvgObject* Source) {
  // The base goes first because it fetches the picture that SetVol cuts from; without one SetVol
  // returns at once.
  TvgImage4::Assign2(Source);
  if (auto* s = dynamic_cast<Tvgvol*>(Source); s && s != this) SetVol(s->FVol);
}

// ---- Object lists of the game table ------------------------------------------------------

VG_CLASS_BEGIN(TvgObjectList, TComponent)
VG_CLASS_END

VG_CLASS_BEGIN(TvgAniNumManager, TvgObjectList)
VG_CLASS_END

TvgObjectList::TvgObjectList(TComponent* AOwner) : TComponent(AOwner) {}

TvgObjectList::~TvgObjectList() { Clear(); }

void TvgObjectList::Add(TvgObject* AObject) {
  // Null and duplicates are ignored. An object listed twice would be deleted twice, as the list
  // owns its entries.
  if (!AObject || std::find(FList.begin(), FList.end(), AObject) != FList.end()) return;
  FList.push_back(AObject);
  AObject->AddFreeNotify(this);
}

// Asks for the size anew on each round, since freeing one object can take others off the list
// through Notification.
void TvgObjectList::Clear() {
  while (!FList.empty()) FreeAt(FList.size() - 1);
}

TvgObject* TvgObjectList::Items(int Index) const {
  return Index >= 0 && static_cast<std::size_t>(Index) < FList.size() ? FList[static_cast<std::size_t>(Index)]
                                                                       : nullptr;
}

// Index must be within the list; it is not checked here. The entry and the notification go before
// the delete, so the destructor does not come back to this list for the same object.
void TvgObjectList::FreeAt(std::size_t Index) {
  TvgObject* o = FList[Index];
  FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(Index));
  o->RemoveFreeNotify(this);
  // The destructor takes it off its parent; objects of the list among its
  // children leave the list through the notification.
  delete o;
}

void TvgObjectList::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  // The object is being destroyed by someone else, so it is only taken off the list and not
  // deleted. It is compared by address alone and not read.
  auto it = std::find(FList.begin(), FList.end(), AComponent);
  if (it != FList.end()) FList.erase(it);
}

TvgAniNumManager::TvgAniNumManager(TComponent* AOwner) : TvgObjectList(AOwner), FTimer(std::make_unique<TsTimer>()) {
  FTimer->SetInterval(kInterval);
  FTimer->SetOnTimer([this](TsTimer* Sender) { DoTimer(Sender); });
}

TvgAniNumManager::~TvgAniNumManager() {
  // The timer goes first, so that no tick walks the list while it is being emptied. The base
  // destructor then finds nothing left to free.
  FTimer.reset();
  Clear();
}

void TvgAniNumManager::DoTimer(TsTimer*) {
  // Walks from the end, so that removing an entry does not shift those still to be looked at past
  // i.
  std::size_t i = FList.size();
  while (i > 0) {
    --i;
    const TvgVisualObject* v = FList[i]->Visual();
    if (v && v->Opacity() == 0) FreeAt(i);
    // Freeing one may take others of the list with it.
    if (i > FList.size()) i = FList.size();
  }
}

// ---- Registration ------------------------------------------------------------------------

void vgRegisterV4Classes() {
  // call_once makes repeated calls harmless. Should a registration throw, the flag stays unset and
  // the next call runs the whole block again.
  static std::once_flag once;
  std::call_once(once, [] {
    // Categories in the set's order; classes of later units join their
    // category's list at their place.
    RegisterSceneClasses("v4Button", {&TvgPngButton2::StaticClass(), &TvgPngRadioBox::StaticClass(),
                                      &TvgPngButton::StaticClass(), &TvgPngButtonMax::StaticClass(),
                                      &TvgPngButtonW::StaticClass(), &TvgTab4::StaticClass(),
                                      &TvgPngCheckBox::StaticClass()});
    RegisterSceneClasses("v4Std", {&TvgProgress4::StaticClass(), &TvgNum::StaticClass(),
                                   &TvgNumClock::StaticClass(), &Tvgvol::StaticClass()});
    RegisterSceneClasses("v4Std", {&TvgLinkText::StaticClass()});
    RegisterSceneClasses("v4Image", {&TvgPngPanel::StaticClass(), &TvgPngPanelW::StaticClass(),
                                     &TvgWindowBackground::StaticClass(), &TvgImage4::StaticClass(),
                                     &TvgHttpImage4::StaticClass(),
                                     &TvgCutImage4::StaticClass(), &TvgMultipleImage4::StaticClass(),
                                     &TvgMultipleImageVH4::StaticClass(),
                                     &TvgImageGif4::StaticClass()});
    RegisterSceneClasses("v4Ani", {&TvgAniIndicator4::StaticClass(), &TvgPngAni::StaticClass(),
                                   &TvgPngAniVH::StaticClass(), &TvgPngRotateAni::StaticClass()});
    RegisterSceneClasses("v4Image", {&TvgVideoPaint::StaticClass(), &TvgVideoPaint2::StaticClass(),
                                     &TvgImage32::StaticClass()});
    RegisterSceneClasses("v4Vcl", {&TvgVirtualListbox::StaticClass(), &TvgIconView::StaticClass(),
                                   &TvgRichEdit::StaticClass(), &TvgWeb::StaticClass(),
                                   &TvgCombobox4::StaticClass(), &TvgEdit4::StaticClass(),
                                   &TvgListView4::StaticClass(), &TvgEWeb4::StaticClass()});
    RegisterSceneClasses("v4Std", {&TvgCheckListBox4::StaticClass()});
  });
}

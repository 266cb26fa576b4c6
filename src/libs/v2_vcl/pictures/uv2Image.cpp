/*
 * Loads skin pictures into 32-bit bitmaps and paints them in several ways: plain, transformed,
 * tiled, stretched, animated, nine-sliced or cut from a sheet of frames. A skin-name setter loads
 * the file, records success in FHasInited and asks for a repaint through Changed; DoPaint draws
 * nothing while that flag is false. In design mode most loaders also give the object the picture's
 * size, while strips and pictures taken from a grid are resized in any mode. Tv2Poker finds its
 * grid by name through the manager and copies a cell, so the grid has to exist before the name is
 * set.
 */
#include "uv2Image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "clock.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "uv2CustMng.h"
#include "uv2Paint.h"
#include "vector32.h"

namespace {

// A GIF frame shows at least this long: a delay of 0 or 10 ms means "as
// fast as you can", which players show at 100 ms.
constexpr Cardinal kGifMinDelayMs = 20, kGifFastDelayMs = 100;
// Sets how often a repaint is requested, not how long a frame lasts. The frame comes from the
// clock, so a GIF with 100 ms frames moves on about three frames per repaint.
constexpr Integer kGifRepaintMs = 300;

// Clamps before narrowing, because a plain cast would wrap: 256 would become 0, fully transparent,
// instead of 255.
std::uint8_t Alpha8(Integer v) { return std::uint8_t(std::clamp<Integer>(v, 0, 255)); }

// Exact comparison with zero is enough here, since zero is the untouched default and selects the
// plain drawing path.
bool Transformed(const Tv2PictureLook& l) { return l.Angle != 0 || l.SkewX != 0 || l.SkewY != 0; }

// The base hit test, then (outside design mode) no hit where the picture's
// pixel under the point, unscaled and taken at the nearest edge, is fully
// transparent. An empty picture is never hit.
bool AlphaHitTest(Tv2Base& obj, bool baseHit, const Tv2PictureLook& look, const plat::TBitmap32& pic, Integer X,
                  Integer Y, bool design) {
  // Design mode keeps the whole base area selectable, so a fully transparent picture can still be
  // picked up and moved.
  if (!baseHit || design || !look.AlphaHit) return baseHit;
  if (pic.Empty()) return false;
  // The offset is limited to the last column, so in an object 200 wide with a picture 100 wide, a
  // point at offset 150 tests column 99. The 64-bit subtraction cannot overflow for extreme
  // coordinates.
  const Integer col = std::min<Int64>(std::abs(Int64(X) - obj.Left()), pic.Width - 1);
  const Integer row = std::min<Int64>(std::abs(Int64(Y) - obj.Top()), pic.Height - 1);
  // The top byte of a pixel is its alpha. Any value but 0 counts as a hit, so faint edges still
  // react.
  return (pic.Row(row)[col] >> 24) != 0;
}

// Whole copies of the picture from (Left, Top) while they start inside.
void Tile(plat::TBitmap32& buf, const plat::Rect& r, const plat::TBitmap32& pic) {
  // Needed for more than speed: a picture of zero width or height would never advance the loops
  // below.
  if (pic.Empty()) return;
  // The 64-bit counters let the last step go past the Integer range without overflow. With a width
  // of 250 and a picture 100 wide, copies start at 0, 100 and 200, and the last one reaches 300.
  for (Int64 y = r.Top; y < r.Bottom; y += pic.Height)
    for (Int64 x = r.Left; x < r.Right; x += pic.Width) buf.Draw(int(x), int(y), pic);
}

// Chooses between the picture's own size at the object's corner and the object's rectangle. It has
// no effect on a rotated or skewed picture.
enum class Fit { AtOrigin, StretchWhenOtherSize, AlwaysStretch };

// Shared painting of Tv2Image and Tv2ScreenImage. The picture is not const because its master
// alpha is written before a plain draw; that value stays on the bitmap, so every other drawing
// path has to set its own.
void PaintPicture(plat::TBitmap32& buf, const Tv2Base& obj, plat::TBitmap32& pic, const Tv2PictureLook& look,
                  Fit fit) {
  if (pic.Empty()) return;
  if (Transformed(look)) {
    // Here the alpha goes in as an argument and the picture is placed at its own size, whatever
    // fit asks for.
    plat::DrawTransformed(buf, buf.ClipRect(), obj.Left(), obj.Top(), pic, look.Angle, look.SkewX, look.SkewY,
                          Alpha8(look.MasterAlpha));
    return;
  }
  pic.SetMasterAlpha(Alpha8(look.MasterAlpha));
  const bool stretch = fit == Fit::AlwaysStretch ||
                       (fit == Fit::StretchWhenOtherSize && (obj.Width() != pic.Width || obj.Height() != pic.Height));
  if (stretch) buf.Draw(obj.DispRect(), pic.BoundsRect(), pic);
  else buf.Draw(obj.Left(), obj.Top(), pic);
}

// The picture a skin name stands for: true when dst now holds a picture.
// A missing file leaves dst and the answer as they were (kept).
bool LoadInto(const Tv2Base& obj, const UnicodeString& name, plat::TBitmap32& dst, bool kept) {
  // Keeps the three outcomes apart: a file that is missing gives back the caller's choice in kept,
  // while one that fails to load always answers false.
  switch (v2LoadSkin(obj, name, dst)) {
    case Tv2Load::Missing: return kept;
    case Tv2Load::Failed: return false;
    case Tv2Load::Loaded: return true;
  }
  return false;
}

}  // namespace

// ---- the picture base -------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2PictureBase, Tv2Base)
VG_CLASS_END

void Tv2PictureBase::SetMasterAlpha(Integer v) {
  // Stored unclamped, so the property reads back what was set; Alpha8 limits it at paint time,
  // where 300 acts as 255 and -5 as 0.
  fLook.MasterAlpha = v;
  Changed();
}
void Tv2PictureBase::SetAngle(Integer v) {
  fLook.Angle = v;
  Changed();
}
void Tv2PictureBase::SetSkewX(float v) {
  fLook.SkewX = v;
  Changed();
}
void Tv2PictureBase::SetSkewY(float v) {
  fLook.SkewY = v;
  Changed();
}

bool Tv2PictureBase::DoHitTest(Integer X, Integer Y, bool AIsDesign) {
  // The base test runs first, and its refusal is final; the pixel test can only take hits away.
  return AlphaHitTest(*this, Tv2Base::DoHitTest(X, Y, AIsDesign), fLook, fbitmap, X, Y, AIsDesign);
}

void Tv2PictureBase::DoDesignPaint(plat::TBitmap32& Buffer) {
  // The frame is drawn before the picture, so the picture lies over it, and an unloaded object
  // still shows its frame.
  v2DrawDesignFrame(Buffer, DispRect(), Name());
  DoPaint(Buffer);
}

// ---- Tv2Image ---------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Image, Tv2PictureBase)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
  P::Prop("Angle", &Self::Angle, &Self::SetAngle),
  P::Prop("SkewX", &Self::SkewX, &Self::SetSkewX),
  P::Prop("SkewY", &Self::SkewY, &Self::SetSkewY),
  P::Prop("AlphaHit", &Self::AlphaHit, &Self::SetAlphaHit),
  P::Prop("IsTitleDraw", &Self::IsTitleDraw, &Self::SetIsTitleDraw),
  P::Prop("Strech", &Self::Strech, &Self::SetStrech),
VG_CLASS_END

Tv2Image::Tv2Image(Tv2CustMng* AMng) : Tv2PictureBase(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Blend);
  SetIsHitTest(false);
}

void Tv2Image::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  // Cleared before loading, so neither a missing nor an undecodable file leaves the former picture
  // showing under the new name.
  FHasInited = false;
  if (!LoadInto(*this, v, fbitmap, false)) return;
  // Only the designer adopts the picture's size; at run time the size already set on the object is
  // kept.
  if (v2InDesign(*this)) {
    SetWidth(fbitmap.Width);
    SetHeight(fbitmap.Height);
  }
  FHasInited = true;
  Changed();
}

// Makes a private copy, because the cell handed out by a grid is valid only until its next Frame
// call. Unlike a skin load, this resizes the object in every mode.
void Tv2Image::TakePicture(const plat::TBitmap32& pic) {
  (void)fbitmap.SetSize(pic.Width, pic.Height);
  // The whole pixel array is replaced, so the dimensions must already match; that is why SetSize
  // comes first.
  fbitmap.Pixels = pic.Pixels;
  fbitmap.SetDrawMode(plat::DrawMode::Blend);
  SetWidth(pic.Width);
  SetHeight(pic.Height);
  FHasInited = !pic.Empty();
  Changed();
}

void Tv2Image::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  if (FIsTitleDraw) {
    // An earlier untiled paint may have left a lower alpha on the bitmap. Tiles ignore
    // MasterAlpha, rotation, skew and Strech.
    fbitmap.SetMasterAlpha(255);
    Tile(Buffer, DispRect(), fbitmap);
    return;
  }
  PaintPicture(Buffer, *this, fbitmap, fLook, FStrech ? Fit::StretchWhenOtherSize : Fit::AtOrigin);
}

// ---- Tv2StrechImage ---------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2StrechImage, Tv2PictureBase)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
  P::Prop("Angle", &Self::Angle, &Self::SetAngle),
  P::Prop("SkewX", &Self::SkewX, &Self::SetSkewX),
  P::Prop("SkewY", &Self::SkewY, &Self::SetSkewY),
  P::Prop("AlphaHit", &Self::AlphaHit, &Self::SetAlphaHit),
VG_CLASS_END

Tv2StrechImage::Tv2StrechImage(Tv2CustMng* AMng) : Tv2PictureBase(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Blend);
  SetIsHitTest(false);
}

void Tv2StrechImage::SetSkinFileName(const UnicodeString& v) {
  // Setting the same name again does nothing, so it cannot be used to reload a file that has
  // changed.
  if (v == FSkinFileName) return;
  FSkinFileName = v;
  const Tv2Load got = v2LoadSkin(*this, v, fbitmap);
  // Returns before FHasInited is touched: a picture loaded earlier stays shown, although the new
  // name is already stored.
  if (got == Tv2Load::Missing) return;
  FHasInited = got == Tv2Load::Loaded;
  if (FHasInited && v2InDesign(*this)) {
    SetWidth(fbitmap.Width);
    SetHeight(fbitmap.Height);
  }
  Changed();
}

void Tv2StrechImage::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited || fbitmap.Empty()) return;
  if (!Transformed(fLook)) {
    fbitmap.SetMasterAlpha(Alpha8(fLook.MasterAlpha));
    Buffer.Draw(DispRect(), fbitmap.BoundsRect(), fbitmap);
    return;
  }
  // transformed at the picture's size, then stretched
  plat::TBitmap32 t;
  if (!t.SetSize(fbitmap.Width, fbitmap.Height)) return;
  // Drawn at full alpha, since the master alpha is applied once when t goes to the buffer.
  // Applying it in both steps would turn 128 into about 64. What falls outside the picture's own
  // bounds is cut off.
  plat::DrawTransformed(t, t.BoundsRect(), 0, 0, fbitmap, fLook.Angle, fLook.SkewX, fLook.SkewY, 255);
  t.SetDrawMode(plat::DrawMode::Blend);
  t.SetMasterAlpha(Alpha8(fLook.MasterAlpha));
  Buffer.Draw(DispRect(), t.BoundsRect(), t);
}

// ---- Tv2ScreenImage ---------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2ScreenImage, Tv2PictureBase)
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
  P::Prop("Angle", &Self::Angle, &Self::SetAngle),
  P::Prop("SkewX", &Self::SkewX, &Self::SetSkewX),
  P::Prop("SkewY", &Self::SkewY, &Self::SetSkewY),
  P::Prop("AlphaHit", &Self::AlphaHit, &Self::SetAlphaHit),
  P::Prop("Strech", &Self::Strech, &Self::SetStrech),
VG_CLASS_END

Tv2ScreenImage::Tv2ScreenImage(Tv2CustMng* AMng) : Tv2PictureBase(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Opaque);
  SetIsHitTest(false);
}

void Tv2ScreenImage::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  // With Strech on, the whole picture is always scaled to the object's rectangle, without
  // Tv2Image's check for equal sizes.
  PaintPicture(Buffer, *this, fbitmap, fLook, FStrech ? Fit::AlwaysStretch : Fit::AtOrigin);
}

// ---- Tv2GifImage --------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2GifImage, Tv2Base)
  P::Prop("Strech", &Self::Strech, &Self::SetStrech),
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("IsTitleDraw", &Self::IsTitleDraw, &Self::SetIsTitleDraw),
VG_CLASS_END

Tv2GifImage::Tv2GifImage(Tv2CustMng* AMng) : Tv2Base(AMng), _Timer(std::make_unique<Tv2SkinTimer>(AMng)) {
  SetIsHitTest(false);
  _Timer->SetInterval(kGifRepaintMs);
  _Timer->SetEnabled(false);
  // The callback holds a bare this. That holds because the object owns the timer, and the timer is
  // destroyed before the frames, which are declared ahead of it.
  _Timer->SetOnTimer([this](TPersistent*) { OnTimer(); });
}

Tv2GifImage::~Tv2GifImage() = default;

Integer Tv2GifImage::GifWidth() const { return fFrames.empty() ? 0 : fFrames[0].Width; }
Integer Tv2GifImage::GifHeight() const { return fFrames.empty() ? 0 : fFrames[0].Height; }

void Tv2GifImage::SetSkinFileName(const UnicodeString& v) {
  // An empty name or a missing file returns with this still false. The old frames remain in memory
  // and in FrameCount, but DoPaint no longer shows them.
  FHasInited = false;
  FSkinFileName = v;
  if (v.empty()) return;
  const Utf8String path = SkinFilePath(v);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  fFrames.clear();
  fDelays.clear();
  fTotal = 0;
  std::vector<Byte> data;
  std::vector<plat::GifFrame> frames;
  if (!plat::ReadFileBytes(path, data) || !plat::DecodeGif(data, frames) || frames.empty() ||
      frames[0].Picture.Empty()) {
    Changed();
    return;
  }
  for (plat::GifFrame& f : frames) {
    plat::TBitmap32& b = fFrames.emplace_back();
    (void)b.SetSize(f.Picture.Width, f.Picture.Height);
    b.Pixels = std::move(f.Picture.Pixels);
    b.SetDrawMode(plat::DrawMode::Blend);
    // Examples: 0 or 10 ms becomes 100, 15 becomes 20, and 40 stays 40. No delay is ever 0, so
    // fTotal is positive once a frame is stored.
    const Cardinal d = f.DelayMs <= 10 ? kGifFastDelayMs : std::max<Cardinal>(Cardinal(f.DelayMs), kGifMinDelayMs);
    fDelays.push_back(d);
    fTotal += d;
  }
  // Time zero of the animation, so each load starts again at frame 0.
  fLoadTick = plat::GetTickCount();
  if (v2InDesign(*this)) {
    SetWidth(GifWidth());
    SetHeight(GifHeight());
  }
  FHasInited = true;
  _Timer->SetEnabled(true);
  Changed();
}

// Derives the frame from elapsed time instead of keeping a counter, so late or skipped repaints do
// not slow the animation. With delays of 100, 40 and 100 ms and 370 ms elapsed, the remainder of
// 240 is 130; taking off 100 leaves 30, which is below 40, so frame 1 is due.
Integer Tv2GifImage::CurrentFrame() const {
  if (fFrames.size() < 2 || fTotal == 0) return 0;
  Cardinal t = (plat::GetTickCount() - fLoadTick) % fTotal;
  for (std::size_t i = 0; i < fDelays.size(); ++i) {
    if (t < fDelays[i]) return Integer(i);
    t -= fDelays[i];
  }
  return 0;
}

void Tv2GifImage::OnTimer() {
  // The timer keeps running while the object or its manager is hidden; this test is what prevents
  // needless repaints then.
  if (Mng() && Mng()->Visible() && Visible() && !fFrames.empty()) AniChanged();
}

void Tv2GifImage::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited || fFrames.empty()) return;
  const plat::TBitmap32& f = fFrames[std::size_t(CurrentFrame())];
  if (FIsTitleDraw) {
    Tile(Buffer, DispRect(), f);
  } else if (FStrech) {
    // fitted, proportions kept, centred
    const double ratio = double(f.Height) / f.Width;
    plat::Rect r = DispRect();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // A rectangle taller in proportion than the frame uses its full width. A 100 by 50 frame in a
    // 200 by 200 rectangle becomes 200 by 100, with Top moved down by 50. Otherwise the full
    // height is used and the sides get the gap. Small frames are enlarged too.
    if (double(r.Height()) / r.Width() > ratio) {
      const Integer h = Integer(std::nearbyint(ratio * r.Width()));
      r.Top += (r.Height() - h) / 2;
      r.Bottom = r.Top + h;
    } else {
      const Integer w = Integer(std::nearbyint(r.Height() / ratio));
      r.Left += (r.Width() - w) / 2;
      r.Right = r.Left + w;
    }
    Buffer.Draw(r, f.BoundsRect(), f);
  } else {
    Buffer.Draw(Left(), Top(), f);
  }
}

void Tv2GifImage::DoDesignPaint(plat::TBitmap32& Buffer) {
  v2DrawDesignFrame(Buffer, DispRect(), Name());
  DoPaint(Buffer);
}

// ---- Tv2PngPanel ----------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2PngPanel, Tv2Base)
  P::Prop("iTopHeight", &Self::iTopHeight, &Self::SetiTopHeight),
  P::Prop("iBottonHeight", &Self::iBottonHeight, &Self::SetiBottonHeight),
  P::Prop("iLeftWidth", &Self::iLeftWidth, &Self::SetiLeftWidth),
  P::Prop("iRightWidth", &Self::iRightWidth, &Self::SetiRightWidth),
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
VG_CLASS_END

Tv2PngPanel::Tv2PngPanel(Tv2CustMng* AMng) : Tv2Base(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Opaque);
  SetIsHitTest(false);
  SetSkinFileName(u"panel.png");
}

void Tv2PngPanel::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  const Tv2Load got = v2LoadSkin(*this, v, fbitmap);
  if (got == Tv2Load::Missing) return;
  // the pieces are copied as they are; the panel blends onto the surface
  fbitmap.SetDrawMode(plat::DrawMode::Opaque);
  // Marks the cached panel stale. One entry is enough, because DoPaint compares only with a
  // positive width, which never equals -1.
  fPanelKey[0] = -1;
  FHasInited = got == Tv2Load::Loaded;
  if (FHasInited && v2InDesign(*this)) {
    SetWidth(fbitmap.Width);
    SetHeight(fbitmap.Height);
  }
  Changed();
}

void Tv2PngPanel::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited || Width() <= 0 || Height() <= 0) return;
  // Everything besides the picture that shapes the panel. The margin setters neither repaint nor
  // drop the cache, so a new margin is noticed here at the next paint.
  const Integer key[6] = {Width(), Height(), FiTopHeight, FiBottonHeight, FiLeftWidth, FiRightWidth};
  if (!std::equal(std::begin(key), std::end(key), fPanelKey)) {
    // Invalidated before the resize, so if SetSize fails the next paint tries again rather than
    // drawing a half-built panel.
    fPanelKey[0] = -1;
    if (!fPanel.SetSize(Width(), Height())) return;
    DrawNineSlice(fbitmap, fPanel, FiTopHeight, FiBottonHeight, FiLeftWidth, FiRightWidth);
    fPanel.SetDrawMode(plat::DrawMode::Blend);
    std::copy(std::begin(key), std::end(key), fPanelKey);
  }
  Buffer.Draw(Left(), Top(), fPanel);
}

void Tv2PngPanel::DoDesignPaint(plat::TBitmap32& Buffer) {
  v2DrawDesignFrame(Buffer, DispRect(), Name());
  if (!FHasInited) Log(u"Left " + plat::FromUtf8(std::to_string(Left())));
  DoPaint(Buffer);
}

// ---- strips and grids -----------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2FrameStrip, Tv2Base)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("Count", &Self::Count, &Self::SetCount),
  P::Prop("ItemIndex", &Self::ItemIndex, &Self::SetItemIndex),
VG_CLASS_END

VG_CLASS_BEGIN(Tv2ImageList, Tv2FrameStrip)
VG_CLASS_END

VG_CLASS_BEGIN(Tv2ImageListV, Tv2FrameStrip)
VG_CLASS_END

VG_CLASS_BEGIN(Tv2ImageListVH, Tv2FrameStrip)
  P::Prop("CountV", &Self::CountV, &Self::SetCountV),
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
VG_CLASS_END

Tv2FrameStrip::Tv2FrameStrip(Tv2CustMng* AMng, Cut cut, Integer count, Integer countV, const UnicodeString& skin)
    : Tv2Base(AMng), fCut(cut), FCount(count) {
  // Must be set before the skin loads, because Reload divides the picture by Columns and Rows at
  // once.
  FCountV = countV;
  SetSkinFileName(skin);
}

void Tv2FrameStrip::SetSkinFileName(const UnicodeString& v) {
  // Dropped here because Reload leaves the state alone when the file is missing; otherwise the old
  // frames would stay under the new name.
  fbitmap = {};
  FFrameCount = 0;
  FHasInited = false;
  FSkinFileName = v;
  Reload();
}

// Reads the file again and works out the cells from the current counts. The new picture goes into
// a local first, so a missing file disturbs nothing.
void Tv2FrameStrip::Reload() {
  plat::TBitmap32 pic;
  const Tv2Load got = v2LoadSkin(*this, FSkinFileName, pic);
  if (got == Tv2Load::Missing) return;
  fbitmap = {};
  fCell = {};
  FFrameCount = 0;
  FHasInited = false;
  // With the grid defaults of 13 columns and 5 rows this gives 65 cells, indexes 0 to 64. The old
  // state is already cleared, so a count refused below leaves the object empty.
  const Integer cols = Columns(), rows = Rows();
  v2CheckFrameCount(cols, "Count");
  v2CheckFrameCount(rows, "CountV");
  const plat::Rect first = got == Tv2Load::Loaded ? v2FrameRect(pic, cols, rows, 0) : plat::Rect{};
  if (!first.IsEmpty()) {
    // The counts are at most the picture's sides, so their product is at
    // most its pixels.
    FFrameCount = cols * rows;
    fbitmap = std::move(pic);
    fbitmap.SetDrawMode(plat::DrawMode::Blend);
    SetWidth(first.Width());
    SetHeight(first.Height());
    FHasInited = true;
  }
  Changed();
}

void Tv2FrameStrip::CheckFits(Integer count, bool across, const char* what) const {
  // Without a picture there is no size to compare with; Reload finds a count that does not fit
  // when the first cell comes out empty.
  if (fbitmap.Empty()) return;
  v2CheckFrameFits(count, across ? fbitmap.Width : fbitmap.Height, what);
}

void Tv2FrameStrip::SetCount(Integer v) {
  // Both checks come before the store, so a refused count leaves the object as it was. The count
  // is measured against the width, except for a strip cut downwards, which uses the height.
  v2CheckFrameCount(v, "Count");
  CheckFits(v, fCut != Cut::Down, "Count");
  FCount = v;
  Reload();
}

void Tv2ImageListVH::SetCountV(Integer v) {
  v2CheckFrameCount(v, "CountV");
  CheckFits(v, false, "CountV");
  FCountV = v;
  Reload();
}

void Tv2ImageListVH::SetMasterAlpha(Integer v) {
  FMasterAlpha = v;
  Changed();
}

void Tv2FrameStrip::SetItemIndex(Integer v) {
  // Not checked against the frames, so it may be set before a picture loads; an index outside
  // them, such as -1, paints nothing.
  FItemIndex = v;
  Changed();
}

const plat::TBitmap32* Tv2FrameStrip::Frame(Integer index) const {
  if (index < 0 || index >= FFrameCount) return nullptr;
  const plat::Rect r = v2FrameRect(fbitmap, Columns(), Rows(), index);
  if (r.IsEmpty() || !fCell.SetSize(r.Width(), r.Height())) return nullptr;
  // Copies raw pixels row by row into the one shared cell. The grid's MasterAlpha is not part of
  // them, so a copied cell does not carry it.
  for (int y = 0; y < r.Height(); ++y) std::copy_n(fbitmap.Row(r.Top + y) + r.Left, r.Width(), fCell.Row(y));
  fCell.SetDrawMode(plat::DrawMode::Blend);
  return &fCell;
}

void Tv2FrameStrip::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited || FItemIndex < 0 || FItemIndex >= FFrameCount) return;
  const plat::Rect r = v2FrameRect(fbitmap, Columns(), Rows(), FItemIndex);
  if (r.IsEmpty()) return;
  fbitmap.SetMasterAlpha(Alpha8(FMasterAlpha));
  // The target takes the cell's size, not the object's, so resizing the object never scales the
  // frame.
  Buffer.Draw({Left(), Top(), Left() + r.Width(), Top() + r.Height()}, r, fbitmap);
}

void Tv2FrameStrip::DoDesignPaint(plat::TBitmap32& Buffer) {
  v2DrawDesignFrame(Buffer, DispRect(), Name());
  DoPaint(Buffer);
}

// ---- Tv2Poker -----------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Poker, Tv2Image)
  P::Prop("ImageListVH", &Self::ImageListVH, &Self::SetImageListVH),
  P::Prop("ItemIndex", &Self::ItemIndex, &Self::SetItemIndex),
VG_CLASS_END

void Tv2Poker::SetImageListVH(const AnsiString& v) {
  // The name is looked up only at this moment. If it finds no grid, the previous link is left in
  // place.
  FImageListVH = v;
  if (Mng())
    if (auto* grid = dynamic_cast<Tv2ImageListVH*>(Mng()->FindObjByName(v))) {
      _List = grid;
      // A token that expires with the grid; Grid checks it before handing out the bare pointer,
      // which would otherwise dangle.
      _ListLife = grid->Watch();
    }
  SetItemIndex(FItemIndex);
}

void Tv2Poker::SetItemIndex(Integer v) {
  // Stored before any check, so an index set without a grid is kept and applied when
  // SetImageListVH finds one.
  FItemIndex = v;
  Tv2ImageListVH* grid = Grid();
  if (!grid) return;
  const plat::TBitmap32* cell = grid->Frame(v);
  if (!cell) {
    if (grid->FrameCount() == 0) return;  // a grid without its picture shows nothing yet
    throw Ev2Error("List index out of bounds (" + std::to_string(v) + ")");
  }
  // The poker now holds its own copy at the cell's size; later changes to the grid show only after
  // the index or grid name is set again.
  TakePicture(*cell);
}

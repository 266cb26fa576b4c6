/*
 * Holds a picture as premultiplied pixels that bitmaps share until one of them writes, and moves
 * pictures between that buffer and encoded files or streams. Writers inside the bitmap go through
 * OwnPixels, which detaches a shared buffer first, while readers use Pixels. Any change of size
 * runs through Recreate, which drops the canvas and handle along with the old buffer. Loading and
 * saving create a filter per call; the platform one decodes into a plain picture, hands its pixels
 * over through AdoptBits, and unpremultiplies a copy before encoding. A bitmap can also stand for
 * a named resource, which is looked up when first asked for.
 */
#include "vg_bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "gfx.h"
#include "log.h"
#include "path.h"
#include "preload.h"
#include "text.h"
#include "vg_canvas.h"
#include "vg_object.h"

// ---- Process-wide classes ------------------------------------------------------------

namespace {
// Kept as a function-local static so that it is constructed on first use, even if another file's
// start-up code sets it first.
TvgFilterClass& FilterClass() {
  static TvgFilterClass c;
  return c;
}
TvgCanvasClass& CanvasClass() {
  static TvgCanvasClass c;
  return c;
}
}  // namespace

void vgSetFilterClass(TvgFilterClass c) { FilterClass() = std::move(c); }
void vgSetCanvasClass(TvgCanvasClass c) { CanvasClass() = std::move(c); }
// An empty std::function tests false, so the platform filter serves until a class is set. Each
// call makes a new filter, and a later change of class affects only filters made afterwards.
std::unique_ptr<TvgFilter> vgCreateFilter() {
  if (FilterClass()) return FilterClass()();
  return std::make_unique<TvgFilterPlatform>();
}

// ---- TvgBitmap ---------------------------------------------------------------------

VG_CLASS_BEGIN(TvgBitmap, TPersistent)
  P::Prop("ResourceName", &Self::ResourceName, &Self::SetResourceName),
VG_CLASS_END

TvgBitmap::TvgBitmap(int AWidth, int AHeight, bool) : FHeight(AHeight), FWidth(AWidth) { Recreate(); }

// The handler runs first, while handle, pixels and canvas still exist. The free notification must
// be withdrawn, or the resource would later notify a destroyed bitmap.
TvgBitmap::~TvgBitmap() {
  if (OnDestroyHandle) OnDestroyHandle(this);
  if (auto* o = dynamic_cast<TvgObject*>(FResource)) o->RemoveFreeNotify(this);
  FCanvas.reset();
}

std::unique_ptr<TvgBitmap> TvgBitmap::CreateFromStream(std::istream& AStream) {
  auto b = std::make_unique<TvgBitmap>();
  b->LoadFromStream(AStream);
  return b;
}

// Expects FWidth and FHeight to be set already. The destroy events fire before anything is
// dropped, so handlers still see the old handle and pixels. The canvas goes before the buffer
// because it draws straight into it.
void TvgBitmap::Recreate(std::shared_ptr<std::vector<std::uint32_t>> bits) {
  if (OnBitmapDestroy) OnBitmapDestroy(this);
  if (OnDestroyHandle) OnDestroyHandle(this);
  FHandle = 0;
  FCanvas.reset();
  FBits.reset();
  // Sizes beyond the picture caps (or negative) leave the bitmap empty.
  if (FWidth < 0 || FHeight < 0 || !plat::SizeAllowed(FWidth, FHeight)) {
    // A negative side counts as 0: -5 x 10 ends as an empty bitmap without a buffer. A plain 0 x 0
    // is an ordinary empty bitmap and is not logged.
    if (FWidth != 0 || FHeight != 0) plat::LogLine("TvgBitmap: size refused");
    FWidth = std::max(FWidth, 0);
    FHeight = std::max(FHeight, 0);
    if (!plat::SizeAllowed(FWidth, FHeight)) FWidth = FHeight = 0;
  }
  if (bits && !IsEmpty())
    FBits = std::move(bits);
  else if (!IsEmpty())
    FBits = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(FWidth) * FHeight, 0);
  FNeedUpdate = true;
  if (OnBitmapCreate) OnBitmapCreate(this);
}

// Without a buffer this returns a shared empty vector, so callers can test empty() instead of
// checking FBits for null.
const std::vector<std::uint32_t>& TvgBitmap::Pixels() const {
  static const std::vector<std::uint32_t> none;
  return FBits ? *FBits : none;
}

// Copy on write: a use count above 1 means another bitmap shows the same buffer, so this one moves
// to a copy and the other keeps the old pixels. Pointers taken before that copy no longer reach
// this bitmap. A bitmap without a buffer gets an empty vector, so loops over the result simply do
// nothing.
std::vector<std::uint32_t>& TvgBitmap::OwnPixels() {
  if (!FBits) FBits = std::make_shared<std::vector<std::uint32_t>>();
  else if (FBits.use_count() > 1) FBits = std::make_shared<std::vector<std::uint32_t>>(*FBits);
  return *FBits;
}

void TvgBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  Recreate();
  Changed();
}

// The buffer must match the size exactly, 12 pixels for 4 x 3; otherwise the bitmap is emptied.
// OnChange fires here only when the size differs, so a caller replacing pixels at the same size
// has to announce that itself.
void TvgBitmap::AdoptBits(int AWidth, int AHeight, std::vector<std::uint32_t>&& Bits) {
  if (AWidth <= 0 || AHeight <= 0 || Bits.size() != static_cast<std::size_t>(AWidth) * AHeight) {
    SetSize(0, 0);
    return;
  }
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FWidth = AWidth;
  FHeight = AHeight;
  Recreate(std::make_shared<std::vector<std::uint32_t>>(std::move(Bits)));
  if (resized) Changed();
}

std::vector<std::uint32_t> TvgBitmap::TakeBits() {
  FCanvas.reset();  // it drew straight into the pixels
  std::vector<std::uint32_t> out;
  // Moving out of a shared buffer would empty the other bitmaps too, hence the copy in that case.
  if (FBits) out = FBits.use_count() > 1 ? *FBits : std::move(*FBits);
  SetSize(0, 0);
  return out;
}

// Discards the old pixels even when only one side changes. Unlike SetSize it raises no OnChange,
// though Recreate still fires the create and destroy events.
void TvgBitmap::SetWidth(int v) {
  if (v == FWidth) return;
  FWidth = v;
  Recreate();
}

void TvgBitmap::SetHeight(int v) {
  if (v == FHeight) return;
  FHeight = v;
  Recreate();
}

void TvgBitmap::BitmapChanged() {
  if (OnChange) OnChange(this);
}

// AColor is given unpremultiplied and converted once before the fill. An empty bitmap is left
// alone and raises no event.
void TvgBitmap::Clear(TvgColor AColor) {
  if (Pixels().empty()) return;
  std::vector<std::uint32_t>& bits = OwnPixels();
  std::fill(bits.begin(), bits.end(), vgAlphaPremul(AColor));
  Changed();
  FNeedUpdate = true;
}

void TvgBitmap::ClearRect(const TvgRect& ARect, TvgColor AColor) {
  if (Pixels().empty()) return;
  // Left and top truncate, right and bottom round; then clip. The values
  // are clamped first so that huge or non-finite rectangles stay defined.
  auto toInt = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e9, 1e9); };
  // Left 1.9 becomes 1 and, in the default rounding mode, Right 4.5 becomes 4 (halves go to even),
  // so columns 1 to 3 are filled. Right and bottom are exclusive.
  const int l = std::max(0, static_cast<int>(std::trunc(toInt(ARect.Left))));
  const int t = std::max(0, static_cast<int>(std::trunc(toInt(ARect.Top))));
  const int r = std::min(FWidth, static_cast<int>(std::nearbyint(toInt(ARect.Right))));
  const int b = std::min(FHeight, static_cast<int>(std::nearbyint(toInt(ARect.Bottom))));
  const TvgColor c = vgAlphaPremul(AColor);
  if (t >= b || l >= r) return;
  std::vector<std::uint32_t>& bits = OwnPixels();
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) bits[static_cast<std::size_t>(y) * FWidth + x] = c;
  FNeedUpdate = true;
}

// Returns the pixel as stored, premultiplied. Positions outside the bitmap give 0, so callers need
// not clip.
TvgColor TvgBitmap::PixelAt(int x, int y) const {
  if (Pixels().empty() || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return Pixels()[static_cast<std::size_t>(y) * FWidth + x];
}

// Swaps whole rows, the top one with the bottom one and so on inwards; the order within a row is
// kept. With an odd height the middle row stays in place.
void TvgBitmap::FlipHorizontal() {
  for (int y = 0; y < FHeight / 2; ++y)
    std::swap_ranges(ScanLine(y), ScanLine(y) + FWidth, ScanLine(FHeight - 1 - y));
  Changed();
}

void TvgBitmap::InvertAlpha() {
  for (auto& p : OwnPixels()) {
    // Colour is stored scaled by the old alpha, so it has to be unscaled before the new alpha
    // applies. Alpha 64 becomes 191. An opaque pixel becomes fully transparent and loses its
    // colour, so a second call does not bring it back.
    const TvgColor c = vgAlphaUnpremul(p);
    p = vgAlphaPremul((c & 0x00FFFFFFu) | ((255u - (c >> 24)) << 24));
  }
  Changed();
}

void TvgBitmap::FillColor(TvgColor Color) {
  for (auto& p : OwnPixels()) {
    const std::uint32_t a = p >> 24;
    // The pixel's own alpha becomes the fade factor for Color, for example 128 / 255, about 0.5,
    // which keeps the shape and soft edges. Fully transparent pixels stay as they are.
    if (a != 0) p = vgAlphaPremul(vgFadeColor(Color, a / 255.0f));
  }
  Changed();
  FNeedUpdate = true;
}

// Gives one alpha byte per pixel, row by row from the top, which is the layout and size ApplyMask
// expects for a bitmap of the same dimensions.
std::vector<Byte> TvgBitmap::CreateMask() const {
  const std::vector<std::uint32_t>& bits = Pixels();
  std::vector<Byte> mask(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) mask[i] = static_cast<Byte>(bits[i] >> 24);
  return mask;
}

// Cuts the mask out of the picture: mask value 255 fades a pixel to nothing, 0 leaves it alone,
// values between fade it in part. The mask is shifted by DstX and DstY, and pixels it does not
// cover are unchanged.
bool TvgBitmap::ApplyMask(std::span<const Byte> Mask, int DstX, int DstY) {
  if (Mask.size() != Pixels().size()) {
    plat::LogLine("TvgBitmap.ApplyMask: the mask does not match the bitmap's size");
    return false;
  }
  std::vector<std::uint32_t>& bits = OwnPixels();
  for (int y = 0; y < FHeight; ++y) {
    // With DstX = 2, column 5 reads mask column 3, and columns 0 and 1 are skipped. The 64-bit
    // difference cannot overflow, however large the offset.
    const std::int64_t my = static_cast<std::int64_t>(y) - DstY;
    if (my < 0 || my >= FHeight) continue;
    for (int x = 0; x < FWidth; ++x) {
      const std::int64_t mx = static_cast<std::int64_t>(x) - DstX;
      if (mx < 0 || mx >= FWidth) continue;
      const Byte m = Mask[static_cast<std::size_t>(mx + my * FWidth)];
      if (m == 0) continue;
      TvgColor& p = bits[static_cast<std::size_t>(y) * FWidth + x];
      p = vgAlphaPremul(vgFadeColor(vgAlphaUnpremul(p), (255 - m) / 255.0f));
    }
  }
  Changed();
  FNeedUpdate = true;
  return true;
}

void TvgBitmap::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TvgBitmap*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  // Asking for the resource may resolve the source's name into a link, which is why const is cast
  // away. When it succeeds, only the link and name are taken over and this bitmap's own pixels
  // stay as they were.
  if (TvgBitmap* rb = const_cast<TvgBitmap*>(src)->ResourceBitmap(); rb && src->FResource) {
    SetResource(src->FResource);
    FResourceName = src->FResourceName;
    Changed();
    return;
  }
  if (FResource) {
    if (auto* o = dynamic_cast<TvgObject*>(FResource)) o->RemoveFreeNotify(this);
    FResource = nullptr;
  }
  FResourceName.clear();
  if (!FCanvas && !src->FCanvas) {
    // The size changes as with SetSize; the pixels are the source's own.
    if (src->FWidth != FWidth || src->FHeight != FHeight) {
      FWidth = src->FWidth;
      FHeight = src->FHeight;
      Recreate(src->FBits);
      Changed();
    } else {
      FBits = src->FBits;
    }
  } else {
    // With a canvas on either side the pixels are copied, since sharing would let drawing on one
    // show up in the other. At equal size SetSize does nothing, so an existing canvas here stays
    // valid and the copy goes into the buffer it draws on.
    SetSize(src->FWidth, src->FHeight);
    // Sizes can still differ if Recreate refused the new size; copying then would overrun the
    // buffer.
    if (Pixels().size() == src->Pixels().size())
      std::copy(src->Pixels().begin(), src->Pixels().end(), OwnPixels().begin());
  }
  FNeedUpdate = true;
  Changed();
}

void TvgBitmap::LoadFromFile(const AnsiString& AFileName, Single Rotate) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plat::AnsiToUtf8(AFileName), ec)) return;
  if (vgCreateFilter()->LoadFromFile(AFileName, Rotate, *this)) Changed();
}

bool TvgBitmap::SaveToFile(const AnsiString& AFileName, const AnsiString& Params) {
  return vgCreateFilter()->SaveToFile(AFileName, *this, Params);
}

bool TvgBitmap::LoadFromStream(std::istream& Stream) {
  // The filter reads from the stream's current position to its end, so a
  // picture embedded in other data is read from where it starts.
  if (!vgCreateFilter()->LoadFromStream(Stream, *this)) return false;
  Changed();
  return true;
}

bool TvgBitmap::HasTransparency() const {
  return std::any_of(Pixels().begin(), Pixels().end(), [](std::uint32_t p) { return (p >> 24) < 255; });
}

// JPEG cannot carry alpha, so any pixel that is not opaque forces PNG. The JPEG path asks for
// quality 100 instead of the platform filter's default of 90.
bool TvgBitmap::SaveToStream(std::ostream& Stream) {
  auto f = vgCreateFilter();
  if (HasTransparency()) return f->SaveToStream(Stream, *this, "png", {});
  return f->SaveToStream(Stream, *this, "jpeg", "quality=100");
}

// Created on first use and kept until the buffer is replaced or taken. Detaching a shared buffer
// has to happen before creation, because the canvas is tied to the pixels it was made on.
TvgCanvas* TvgBitmap::Canvas() {
  if (!FCanvas) {
    if (FBits) OwnPixels();  // the canvas writes to pixels no other bitmap shows
    FCanvas = CanvasClass() ? CanvasClass()(*this) : vgCreateDefaultCanvas(*this);
    if (FCanvas) FCanvas->SetMatrix(vgIdentityMatrix);
  }
  return FCanvas.get();
}

// Keeps exactly one free notification registered, on the current resource. Setting the same object
// again still refreshes the name and raises OnChange.
void TvgBitmap::SetResource(TvgObject* Value) {
  if (FResource != Value) {
    if (FResource) FResource->RemoveFreeNotify(this);
    FResource = Value;
    if (FResource) FResource->AddFreeNotify(this);
  }
  FResourceName = FResource ? FResource->ResourceName() : AnsiString();
  Changed();
}

void TvgBitmap::SetResourceName(const AnsiString& Value) {
  if (Value == FResourceName) return;
  FResourceName = Value;
  Changed();
}

// The name is looked up only while no resource is linked, and the search is repeated on each call
// until it finds an object that offers a bitmap. A linked object without that interface yields
// nullptr.
TvgBitmap* TvgBitmap::ResourceBitmap() {
  if (!FResource && !FResourceName.empty()) {
    if (TvgObject* o = vgFindResourceObject(FResourceName); o && dynamic_cast<IvgBitmapResource*>(o)) {
      FResource = o;
      FResource->AddFreeNotify(this);
    }
  }
  if (auto* r = dynamic_cast<IvgBitmapResource*>(FResource)) return r->ResourceBitmapOf();
  return nullptr;
}

// The name is kept, so the next ResourceBitmap call can link to another object registered under
// it.
void TvgBitmap::FreeNotification(TComponent* dying) {
  if (dying == FResource) FResource = nullptr;
}

void TvgBitmap::DefineProperties(TvgDefinedProps& props) {
  // The data is whatever SaveToStream chose, so an opaque bitmap is stored as JPEG under this name
  // too, and loading has to go by the content. Both functions capture this, so they must not be
  // called after the bitmap is gone.
  props.push_back({"PNG",
                   [this](const TvgValue& v) {
                     if (v.Kind != TvgValue::vBinary) return false;
                     std::istringstream in(std::string(v.Binary.begin(), v.Binary.end()));
                     return LoadFromStream(in);
                   },
                   [this] {
                     std::ostringstream out;
                     SaveToStream(out);
                     const std::string s = out.str();
                     return TvgValue::OfBinary(std::vector<Byte>(s.begin(), s.end()));
                   },
                   !IsEmpty()});
}

// ---- The platform filter ---------------------------------------------------------

namespace {

// The bitmap holds premultiplied colour. Nothing to do for pixels that are
// so already: JPEG pictures, which are opaque, and preloaded ones.
void PutPicture(plat::Bitmap32& pic, TvgBitmap& bmp, bool premultiplied) {
  if (!premultiplied) plat::PremultiplyRow(pic.Pixels.data(), pic.Pixels.data(), pic.Pixels.size());
  bmp.AdoptBits(pic.Width, pic.Height, std::move(pic.Pixels));
}

// Encoders are given unpremultiplied colour, so the conversion goes into a separate picture. The
// const bitmap picks the reading StartLine, which does not detach shared pixels.
plat::Bitmap32 TakePicture(const TvgBitmap& bmp) {
  plat::Bitmap32 pic;
  if (bmp.IsEmpty() || !pic.Resize(bmp.Width(), bmp.Height())) return pic;
  plat::UnpremultiplyRow(bmp.StartLine(), pic.Pixels.data(), pic.Pixels.size());
  return pic;
}

// Quarter turns clockwise; other angles are not supported by the loader.
void RotateQuarter(plat::Bitmap32& pic, int turns) {
  // Brings negative turns into 0 to 3: -1 gives 3, the same position reached clockwise.
  turns = ((turns % 4) + 4) % 4;
  for (int t = 0; t < turns; ++t) {
    plat::Bitmap32 out;
    // Width and height swap with each turn. In a picture 3 wide and 2 high, the top-left pixel
    // goes to row 0, column 2 - 1 - 0 = 1, the new top-right corner.
    if (!out.Resize(pic.Height, pic.Width)) return;
    for (int y = 0; y < pic.Height; ++y)
      for (int x = 0; x < pic.Width; ++x) out.Row(x)[pic.Height - 1 - y] = pic.Row(y)[x];
    pic = std::move(out);
  }
}

int QualityOf(const AnsiString& params) {
  const AnsiString lower = plat::AsciiLower(params);
  const auto p = lower.find("quality=");
  if (p == AnsiString::npos) return 90;
  // The 8 skips the length of "quality=". Text that is not a number reads as 0 and becomes 1; 250
  // becomes 100.
  return std::clamp(std::atoi(lower.c_str() + p + 8), 1, 100);
}

// An unknown format gives an empty result, which the save methods treat as failure.
std::vector<Byte> EncodeAs(const AnsiString& format, const plat::Bitmap32& pic, const AnsiString& params) {
  const AnsiString f = plat::AsciiLower(format);
  if (f == "png") return plat::EncodePng(pic);
  if (f == "jpeg" || f == "jpg") return plat::EncodeJpeg(pic, QualityOf(params));
  if (f == "bmp") {
    // 32-bit, bottom-up, the layout every reader takes.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(pic.Pixels.size() * 4);
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 2 x 2 picture has 16
    // data bytes and a 70-byte file. At 32 bits per pixel the rows need no padding.
    std::vector<Byte> out(54 + dataSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out[at + i] = static_cast<Byte>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(pic.Width));
    put32(22, static_cast<std::uint32_t>(pic.Height));
    out[26] = 1;
    out[28] = 32;
    put32(34, dataSize);
    // A positive height in the header means the bottom row comes first. In that 2 x 2 picture, the
    // top-right pixel lands at 54 + (1 * 2 + 1) * 4 = 66.
    for (int y = 0; y < pic.Height; ++y)
      for (int x = 0; x < pic.Width; ++x)
        put32(54 + (static_cast<std::size_t>(pic.Height - 1 - y) * pic.Width + x) * 4, pic.Row(y)[x]);
    return out;
  }
  return {};
}

AnsiString ExtOf(const AnsiString& name) {
  const auto dot = name.rfind('.');
  return dot == AnsiString::npos ? AnsiString() : plat::AsciiLower(name.substr(dot + 1));
}

}  // namespace

bool TvgFilterPlatform::LoadFromBytes(std::span<const Byte> data, TvgBitmap& Bitmap) {
  plat::Bitmap32 pic;
  if (!Decode(data, pic)) return false;
  PutPicture(pic, Bitmap, plat::SniffFormat(data) == plat::PictureFormat::Jpeg);
  return true;
}

bool TvgFilterPlatform::Decode(std::span<const Byte> data, plat::Bitmap32& pic) {
  // Inside a document's load the picture spends from the document's budget.
  plat::PictureBudget* budget = plat::PictureBudgetScope::Current();
  const std::int64_t max = budget ? budget->PixelsLeft() : plat::PictureLimits::kMaxPixels;
  if (auto r = plat::DecodePicture(data, pic, max); !r) {
    // The budget is blamed only when it was tighter than the general limit. At 4 bytes per pixel,
    // 1048576 pixels left are reported as 4 MB.
    if (budget && max < plat::PictureLimits::kMaxPixels)
      plat::LogLine("picture left out: " + r.Error + " (" + std::to_string(max * 4 >> 20) +
                    " MB left of the document's picture budget)");
    else
      plat::LogLine("picture refused: " + r.Error);
    return false;
  }
  // Spent only after a successful decode, so a refused picture costs the document nothing.
  if (budget) budget->Spend(static_cast<std::int64_t>(pic.Width) * pic.Height);
  return true;
}

// Decodes the whole picture to learn its size, so it costs as much as a load, including the budget
// inside a document's load.
TvgPoint TvgFilterPlatform::GetImageSize(const AnsiString& AFileName) {
  TvgBitmap b;
  if (!LoadFromFile(AFileName, 0, b)) return {0, 0};
  return {static_cast<Single>(b.Width()), static_cast<Single>(b.Height())};
}

bool TvgFilterPlatform::LoadFromFile(const AnsiString& AFileName, Single Rotate, TvgBitmap& Bitmap) {
  const std::string path = plat::AnsiToUtf8(AFileName);
  plat::Bitmap32 pic;
  plat::PictureFormat format = plat::PictureFormat::Unknown;
  // A picture decoded ahead on a start-up thread counts against the
  // document's picture budget as one decoded here would; one that does not
  // fit is decoded again, to be refused as such.
  plat::PictureBudget* budget = plat::PictureBudgetScope::Current();
  bool preloaded = plat::TakePreloadedPicture(path, pic, &format, plat::PixelForm::Premultiplied);
  if (preloaded && budget) {
    const std::int64_t pixels = static_cast<std::int64_t>(pic.Width) * pic.Height;
    if (pixels <= budget->PixelsLeft()) budget->Spend(pixels);
    else preloaded = false;
  }
  if (!preloaded) {
    std::vector<Byte> data;
    if (!plat::ReadFileBytes(path, data)) return false;
    if (!Decode(data, pic)) return false;
    format = plat::SniffFormat(data);
  }
  // Only multiples of 90 turn the picture; 45 is ignored. 450 gives 5 quarter turns, reduced to 1,
  // and -90 gives -1, which RotateQuarter takes as 3.
  if (Rotate != 0 && std::fmod(Rotate, 90.0f) == 0) RotateQuarter(pic, static_cast<int>(std::fmod(Rotate / 90, 4.0f)));
  PutPicture(pic, Bitmap, preloaded || format == plat::PictureFormat::Jpeg);
  return true;
}

bool TvgFilterPlatform::LoadThumbnailFromFile(const AnsiString& AFileName, Single AFitWidth, Single AFitHeight,
                                              bool, TvgBitmap& Bitmap) {
  TvgBitmap full;
  if (!LoadFromFile(AFileName, 0, full) || full.IsEmpty()) return false;
  TvgRect r{0, 0, static_cast<Single>(full.Width()), static_cast<Single>(full.Height())};
  const TvgRect bound{0, 0, AFitWidth, AFitHeight};
  // Pictures that already fit keep their size; thumbnails are never enlarged.
  if (r.Right > AFitWidth || r.Bottom > AFitHeight) vgRectFitIn(r, bound);
  // A very thin picture could round to 0 on one side, which would make an empty bitmap.
  const int w = std::max(1, vgRoundInt(vgRectWidthOf(r)));
  const int h = std::max(1, vgRoundInt(vgRectHeightOf(r)));
  Bitmap.SetSize(w, h);
  if (Bitmap.IsEmpty()) return false;
  // SetSize keeps the old pixels when the size is unchanged, so they must be cleared or they would
  // show through transparent parts.
  Bitmap.Clear(0);
  TvgCanvas* c = Bitmap.Canvas();
  if (!c || !c->BeginScene()) return false;
  c->DrawThumbnail(&full, static_cast<Single>(w), static_cast<Single>(h));
  c->EndScene();
  return true;
}

bool TvgFilterPlatform::SaveToFile(const AnsiString& AFileName, TvgBitmap& Bitmap, const AnsiString& Params) {
  AnsiString ext = ExtOf(AFileName);
  if (ext == "jpg") ext = "jpeg";
  const std::vector<Byte> bytes = EncodeAs(ext, TakePicture(Bitmap), Params);
  // Checked before writing, so a failed encoding does not touch an existing file.
  if (bytes.empty()) return false;
  return plat::WriteFileBytes(plat::AnsiToUtf8(AFileName), bytes);
}

bool TvgFilterPlatform::LoadFromStream(std::istream& AStream, TvgBitmap& Bitmap) {
  std::vector<Byte> data;
  char buf[65536];
  // The last, short block sets the stream's fail state but still delivers bytes, so gcount decides
  // whether to go on.
  while (AStream.read(buf, sizeof buf) || AStream.gcount() > 0) {
    data.insert(data.end(), buf, buf + AStream.gcount());
    // Gives up beyond 256 MB, so an endless stream cannot use up memory.
    if (data.size() > (std::size_t{1} << 28)) return false;
  }
  return LoadFromBytes(data, Bitmap);
}

bool TvgFilterPlatform::SaveToStream(std::ostream& AStream, TvgBitmap& Bitmap, const AnsiString& Format,
                                     const AnsiString& Params) {
  const std::vector<Byte> bytes = EncodeAs(Format, TakePicture(Bitmap), Params);
  if (bytes.empty()) return false;
  AStream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(AStream);
}

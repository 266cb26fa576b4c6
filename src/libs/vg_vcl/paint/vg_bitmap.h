// The scene's picture: a buffer of premultiplied ARGB pixels with change
// events, a canvas drawing into it, loading and saving through the image
// filter, and the exact pixel operations the scene relies on. The filter
// class and the canvas class of the process are chosen explicitly at start
// (vgSetFilterClass / vgSetCanvasClass); until then the platform's serve.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "vg_classes.h"
#include "vg_geometry.h"
#include "vg_types.h"

namespace plat {
struct Bitmap32;
}

class TvgCanvas;
class TvgObject;
class TvgBitmap;

// What a bitmap style resource offers to the bitmaps that stand for it.
class IvgBitmapResource {
 public:
  virtual TvgBitmap* ResourceBitmapOf() = 0;

 protected:
  ~IvgBitmapResource() = default;
};

class TvgFilter {
 public:
  virtual ~TvgFilter() = default;
  virtual AnsiString GetFileTypes() { return {}; }
  virtual TvgPoint GetImageSize(const AnsiString&) { return {0, 0}; }
  virtual bool LoadFromFile(const AnsiString& AFileName, Single Rotate, TvgBitmap& Bitmap) = 0;
  virtual bool LoadThumbnailFromFile(const AnsiString& AFileName, Single AFitWidth, Single AFitHeight,
                                     bool UseEmbedded, TvgBitmap& Bitmap) = 0;
  virtual bool SaveToFile(const AnsiString& AFileName, TvgBitmap& Bitmap, const AnsiString& Params) = 0;
  virtual bool LoadFromStream(std::istream& AStream, TvgBitmap& Bitmap) = 0;
  virtual bool SaveToStream(std::ostream& AStream, TvgBitmap& Bitmap, const AnsiString& Format,
                            const AnsiString& Params) = 0;
};

// The platform's filter: PNG, JPEG, GIF (first frame) and BMP in; PNG, JPEG
// ("quality=" parameter) and BMP out.
class TvgFilterPlatform : public TvgFilter {
 public:
  AnsiString GetFileTypes() override { return "*.png;*.jpg;*.jpeg;*.gif;*.bmp"; }
  TvgPoint GetImageSize(const AnsiString& AFileName) override;
  bool LoadFromFile(const AnsiString& AFileName, Single Rotate, TvgBitmap& Bitmap) override;
  bool LoadThumbnailFromFile(const AnsiString& AFileName, Single AFitWidth, Single AFitHeight, bool UseEmbedded,
                             TvgBitmap& Bitmap) override;
  bool SaveToFile(const AnsiString& AFileName, TvgBitmap& Bitmap, const AnsiString& Params) override;
  bool LoadFromStream(std::istream& AStream, TvgBitmap& Bitmap) override;
  bool SaveToStream(std::ostream& AStream, TvgBitmap& Bitmap, const AnsiString& Format,
                    const AnsiString& Params) override;
  // Decodes bytes of any supported format into the bitmap. Inside a
  // document's load (a current plat::PictureBudgetScope) the picture must
  // fit what is left of the document's budget.
  static bool LoadFromBytes(std::span<const Byte> data, TvgBitmap& Bitmap);

 private:
  static bool Decode(std::span<const Byte> data, plat::Bitmap32& pic);
};

using TvgFilterClass = std::function<std::unique_ptr<TvgFilter>()>;
using TvgCanvasClass = std::function<std::unique_ptr<TvgCanvas>(TvgBitmap& bitmap)>;
void vgSetFilterClass(TvgFilterClass c);
void vgSetCanvasClass(TvgCanvasClass c);
std::unique_ptr<TvgFilter> vgCreateFilter();

class TvgBitmap : public TPersistent {
  VG_CLASS(TvgBitmap)
 public:
  TvgBitmap(int AWidth = 0, int AHeight = 0, bool APremulAlpha = true);
  ~TvgBitmap() override;
  static std::unique_ptr<TvgBitmap> CreateFromStream(std::istream& AStream);

  void SetSize(int AWidth, int AHeight);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int v);
  void SetHeight(int v);
  bool IsEmpty() const { return static_cast<std::int64_t>(FWidth) * FHeight <= 0; }
  // The pixel buffer, nullptr when empty. Bitmaps assigned from one
  // another share their pixels until one of them is written to: the
  // writable buffer is the bitmap's own (made so here when it was shared),
  // and stays its own while it has a canvas.
  std::uint32_t* StartLine() { return Pixels().empty() ? nullptr : OwnPixels().data(); }
  const std::uint32_t* StartLine() const { return Pixels().empty() ? nullptr : Pixels().data(); }
  std::uint32_t* ScanLine(int y) { return StartLine() + static_cast<std::size_t>(y) * FWidth; }

  // For filters: takes a decoded buffer of premultiplied pixels as the new
  // content (the size changes as with SetSize), without copying it.
  void AdoptBits(int AWidth, int AHeight, std::vector<std::uint32_t>&& Bits);
  // The pixels, handed over (copied only when another bitmap shares them);
  // what a canvas drew is in them. The bitmap is empty afterwards.
  std::vector<std::uint32_t> TakeBits();

  void Clear(TvgColor AColor);
  void ClearRect(const TvgRect& ARect, TvgColor AColor);
  TvgColor PixelAt(int x, int y) const;
  void BitmapChanged();
  void FlipHorizontal();
  void InvertAlpha();
  void FillColor(TvgColor Color);
  std::vector<Byte> CreateMask() const;
  // The mask must hold exactly Width x Height bytes; false otherwise.
  bool ApplyMask(std::span<const Byte> Mask, int DstX, int DstY);

  // A bitmap's pixels are shared, not copied, unless one of the two has a
  // canvas (a canvas writes to the pixels it was made on).
  void Assign(const TPersistent* Source) override;
  void LoadFromFile(const AnsiString& AFileName, Single Rotate = 0);
  bool SaveToFile(const AnsiString& AFileName, const AnsiString& Params = {});
  bool LoadFromStream(std::istream& Stream);
  bool SaveToStream(std::ostream& Stream);
  // True when some pixel is not fully opaque: saved as PNG, else as JPEG.
  bool HasTransparency() const;

  TvgCanvas* Canvas();
  std::uint32_t Handle() const { return FHandle; }
  void SetHandle(std::uint32_t h) { FHandle = h; }
  bool NeedUpdate() const { return FNeedUpdate; }
  void SetNeedUpdate(bool v) { FNeedUpdate = v; }

  TvgObject* Resource() const { return FResource; }
  void SetResource(TvgObject* Value);
  const AnsiString& ResourceName() const { return FResourceName; }
  void SetResourceName(const AnsiString& Value);
  TvgBitmap* ResourceBitmap();

  void DefineProperties(TvgDefinedProps& props) override;
  void FreeNotification(TComponent* dying) override;

  TNotifyEvent OnChange, OnThreadLoaded, OnBitmapCreate, OnBitmapDestroy, OnDestroyHandle;

 private:
  // Drops the buffer and takes bits (of the bitmap's size) as the new one;
  // without them, a cleared one.
  void Recreate(std::shared_ptr<std::vector<std::uint32_t>> bits = nullptr);
  void Changed() { BitmapChanged(); }
  const std::vector<std::uint32_t>& Pixels() const;
  // The pixels to write to: copied first when another bitmap shares them.
  std::vector<std::uint32_t>& OwnPixels();

  // nullptr when empty; shared by bitmaps assigned from one another
  std::shared_ptr<std::vector<std::uint32_t>> FBits;
  std::uint32_t FHandle = 0;
  int FHeight = 0;
  int FWidth = 0;
  bool FNeedUpdate = true;
  TvgObject* FResource = nullptr;  // kept valid by free notification
  AnsiString FResourceName;
  std::unique_ptr<TvgCanvas> FCanvas;
};

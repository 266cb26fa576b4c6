// Pictures of the platform layer: the straight-alpha 32-bit surface of the
// skinned frameworks, the premultiplied form the scene draws with, picture
// decoders (PNG, JPEG, GIF with all frames, BMP) with size caps, PNG and JPEG
// encoders, and the font set-up that makes text render alike on every
// machine.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace plat {

// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const Rect&) const = default;
};

// Width x Height pixels, rows top to bottom without padding; each pixel is
// 0xAARRGGBB with straight (not premultiplied) colour.
struct Bitmap32 {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::uint32_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
  const std::uint32_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
  // False (and an empty bitmap) when the size is negative or over the caps.
  [[nodiscard]] bool Resize(int w, int h);
};

// Pictures larger than this are refused by every decoder and by Resize.
// An animation's frames are each a whole picture and count together.
struct PictureLimits {
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;  // 256 MB of pixels
  static constexpr int kMaxFrames = 10000;
};
// True when w x h pixels of four bytes may be allocated.
bool SizeAllowed(std::int64_t w, std::int64_t h);

// Makes the whole pages of [at, at + bytes) present and writable in one
// call, where the system can; nothing changes in their content. Resize does
// it for new pictures of kPrefaultBytes or more.
void PrefaultForWriting(void* at, std::size_t bytes);
inline constexpr std::size_t kPrefaultBytes = 64 * 1024;

// Straight <-> premultiplied, channel by channel with truncation:
// c * a / 255 one way and c * 255 / a rounded up (at most 255) the other,
// so a premultiplied picture survives the trip to straight alpha and back.
// src and dst may be the same row.
void PremultiplyRow(const std::uint32_t* src, std::uint32_t* dst, std::size_t n);
void UnpremultiplyRow(const std::uint32_t* src, std::uint32_t* dst, std::size_t n);

enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp };
PictureFormat SniffFormat(std::span<const Byte> data);

struct [[nodiscard]] DecodeResult {
  bool Ok = false;
  std::string Error;  // why the picture was refused
  explicit operator bool() const { return Ok; }
};

// One frame of an animated GIF, composed onto the logical screen.
struct GifFrame {
  Bitmap32 Picture;
  int DelayMs = 0;
};

// Decoders; each checks the size before allocating. max_pixels lowers the
// cap for one call (what is left of a document's budget, say).
DecodeResult DecodePng(std::span<const Byte> data, Bitmap32& out,
                       std::int64_t max_pixels = PictureLimits::kMaxPixels);
DecodeResult DecodeJpeg(std::span<const Byte> data, Bitmap32& out,
                        std::int64_t max_pixels = PictureLimits::kMaxPixels);
DecodeResult DecodeBmp(std::span<const Byte> data, Bitmap32& out,
                       std::int64_t max_pixels = PictureLimits::kMaxPixels);
// Every frame (or the first max_frames) with its delay; disposal and transparency
// applied. Each frame's rectangle must lie on the logical screen, and the
// frames together (each a whole screen) must fit max_pixels; both are
// checked before the frame's pixels are read. A frame cut short ends the
// animation with the rows it has.
DecodeResult DecodeGif(std::span<const Byte> data, std::vector<GifFrame>& frames,
                       std::int64_t max_pixels = PictureLimits::kMaxPixels,
                       int max_frames = std::numeric_limits<int>::max());
// The frames of a GIF as stored, for callers that compose them their own
// way: each frame's own rectangle on the logical screen and its pixels
// (alpha 0 where the frame is transparent), no disposal applied. The same
// checks as DecodeGif; the frames' own pixels count against max_pixels.
struct GifRawFrame {
  Bitmap32 Picture;  // the frame's rectangle only
  int Left = 0, Top = 0;
  int DelayMs = 0;
};
struct GifRaw {
  int Width = 0, Height = 0;  // the logical screen
  std::vector<GifRawFrame> Frames;
};
DecodeResult DecodeGifRaw(std::span<const Byte> data, GifRaw& out,
                          std::int64_t max_pixels = PictureLimits::kMaxPixels,
                          int max_frames = std::numeric_limits<int>::max());
// The same frames handed to visit one by one as they are read, each valid
// only during its call (the reader reuses its buffer), for callers that keep
// only what they make of them. width and height are the logical screen's,
// set before the first call; 0 when the picture is refused.
DecodeResult VisitGifRaw(std::span<const Byte> data, int& width, int& height,
                         const std::function<void(const GifRawFrame&)>& visit,
                         std::int64_t max_pixels = PictureLimits::kMaxPixels,
                         int max_frames = std::numeric_limits<int>::max());
// The first picture of any of the formats above (a GIF's first frame).
DecodeResult DecodePicture(std::span<const Byte> data, Bitmap32& out,
                           std::int64_t max_pixels = PictureLimits::kMaxPixels);
// The decoded pictures of one document (a scene file, a layout, a chat
// view) share one budget, so that many pictures, each within the
// per-picture cap, cannot add up to gigabytes. A loader decodes with at most
// PixelsLeft() pixels and spends what it kept. One document loads on one
// thread.
class PictureBudget {
 public:
  static constexpr std::int64_t kDefaultBytes = std::int64_t{256} << 20;
  explicit PictureBudget(std::int64_t bytes = kDefaultBytes) : left_(bytes > 0 ? bytes / 4 : 0) {}
  std::int64_t PixelsLeft() const { return left_; }
  void Spend(std::int64_t pixels) { left_ = pixels >= left_ ? 0 : left_ - pixels; }

 private:
  std::int64_t left_;  // pixels of four bytes
};

// Makes a budget current on this thread for the scope's lifetime, so that
// picture loaders deep inside a document's load spend from it. A scope
// opened while another is current (a document read inside another) leaves
// the outer budget current.
class PictureBudgetScope {
 public:
  explicit PictureBudgetScope(std::int64_t bytes);
  ~PictureBudgetScope();
  PictureBudgetScope(const PictureBudgetScope&) = delete;
  PictureBudgetScope& operator=(const PictureBudgetScope&) = delete;
  // The current budget of this thread; nullptr outside every scope.
  static PictureBudget* Current();

 private:
  PictureBudget budget_;
  bool installed_;
};

// Reads a whole file (at most 256 MB).
bool ReadFileBytes(const std::string& path, std::vector<Byte>& out);
bool WriteFileBytes(const std::string& path, std::span<const Byte> data);

// Encoders; an empty result means the picture could not be encoded.
std::vector<Byte> EncodePng(const Bitmap32& pic);
// JPEG carries no alpha: colours are written as they stand. quality 1..100.
std::vector<Byte> EncodeJpeg(const Bitmap32& pic, int quality);

// Makes the fonts the programs ask for by name (宋体, 新宋体, 黑体, Tahoma and
// their Latin names) resolve to the WenQuanYi fonts, whatever else is
// installed. Idempotent; call before the first text is laid out. False when
// fontconfig could not be set up.
bool SetupFonts();
// Makes a font file (TrueType, OpenType or a collection) given as bytes
// usable by its family name for the rest of the process. False for data
// that is no font file or over 64 MB.
bool AddFontData(std::span<const Byte> data);
// The font file family a requested family resolves to (for tests).
Utf8String ResolveFontFamily(std::string_view family);

}  // namespace plat

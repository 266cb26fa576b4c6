// Picture decoders and encoders of the platform layer.
#include "gfx.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plat {

// The sides are tested before the product, so only bounded values are multiplied. Zero passes
// here; the decoders refuse empty pictures themselves.
bool SizeAllowed(std::int64_t w, std::int64_t h) {
  return w >= 0 && h >= 0 && w <= PictureLimits::kMaxSide && h <= PictureLimits::kMaxSide &&
         w * h <= PictureLimits::kMaxPixels;
}

// Leaves either w*h zeroed pixels or, when the size is refused, an empty bitmap. Old contents do
// not survive in either case.
bool Bitmap32::Resize(int w, int h) {
  if (!SizeAllowed(w, h)) {
    Width = Height = 0;
    Pixels.clear();
    return false;
  }
  Width = w;
  Height = h;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Only a buffer that has to grow is replaced; a bitmap reused at the same or a smaller size
  // keeps its memory and skips this step.
  if (n > Pixels.capacity() && n * sizeof(std::uint32_t) >= kPrefaultBytes) {
    // A picture of some size on memory the process never touched: its
    // pages are taken in one call instead of one fault each (a window's
    // picture is hundreds of pages, and a fault costs microseconds).
    std::vector<std::uint32_t> fresh;
    // reserve obtains the memory without writing to it, so the pages can still be taken in one go
    // before assign fills them.
    fresh.reserve(n);
    PrefaultForWriting(fresh.data(), n * sizeof(std::uint32_t));
    Pixels = std::move(fresh);
  }
  // The capacity already suffices after the branch above, so this does not allocate again there.
  // The GIF reader relies on the zeroes: pixels it skips must be transparent even in a reused
  // bitmap.
  Pixels.assign(n, 0);
  return true;
}

void PrefaultForWriting(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(at);
  // Start is rounded up and end down, so only pages wholly inside the range are touched. With
  // 4096-byte pages, 10000 bytes at address 4352 give 8192 to 12288, a single page; a range
  // holding no whole page gives nothing to do.
  const std::uintptr_t begin = (first + page - 1) & ~(page - 1), end = (first + bytes) & ~(page - 1);
  // Older systems refuse the advice: the pages then come one fault at a time.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)bytes;
#endif
}

namespace {

// Converts a row pixel by pixel with `one`, except that four opaque pixels
// in a row are copied and four clear ones cleared at once: most of a
// window's picture is one or the other.
template <class One>
void ConvertRow(const std::uint32_t* src, std::uint32_t* dst, std::size_t n, One one) {
  std::size_t i = 0;
#ifdef __SSE2__
  // The shortcuts must agree with what `one` returns for alpha 255 and alpha 0, or a pixel's
  // result would depend on its neighbours.
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
  for (; i + 4 <= n; i += 4) {
    // Unaligned loads and stores let a row start at any pixel. Each group is read before it is
    // written, so src and dst may be the same row.
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i alpha = _mm_srli_epi32(px, 24);
    // The mask has one bit per byte, so 0xFFFF means that all four alphas matched.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), px);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), zero);
    } else {
      for (std::size_t k = i; k < i + 4; ++k) dst[k] = one(src[k]);
    }
  }
#endif
  // Takes the last zero to three pixels, or the whole row when built without SSE2.
  for (; i < n; ++i) dst[i] = one(src[i]);
}

}  // namespace

// Scales each colour channel by alpha/255, rounding down. 0x80FF4000 has alpha 128, so red 255
// becomes 128 and green 64 becomes 32, giving 0x80802000.
void PremultiplyRow(const std::uint32_t* src, std::uint32_t* dst, std::size_t n) {
  ConvertRow(src, dst, n, [](std::uint32_t c) -> std::uint32_t {
    const std::uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
  });
}

namespace {

// Every channel value v of every alpha a, unpremultiplied: rounded up, so
// that premultiplying again gives the same value back. Edges and shadows
// of a see-through window are thousands of such pixels at every frame.
struct UnpremultiplyTable {
  // Indexed by alpha first, then by channel, so one pixel's three lookups share a row of 256
  // bytes.
  std::uint8_t v[256][256];
  UnpremultiplyTable() {
    // For alpha 128 and channel 64 this gives 128, and 128*128/255 is 64 again; rounding down
    // would give 127, which comes back as 63. A channel above its alpha is not valid premultiplied
    // data and is capped at 255. Alpha 0 gets zeroes, which also avoids the division.
    for (std::uint32_t a = 0; a < 256; ++a)
      for (std::uint32_t c = 0; c < 256; ++c)
        v[a][c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a - 1) / a));
  }
};

const UnpremultiplyTable& Unpremultiplied() {
  // Built on the first call and then shared; C++ makes the initialisation of a local static happen
  // once even when threads race for it.
  static const UnpremultiplyTable table;
  return table;
}

}  // namespace

void UnpremultiplyRow(const std::uint32_t* src, std::uint32_t* dst, std::size_t n) {
  // Fetched once per row, so the check for first use is not repeated for each pixel.
  const UnpremultiplyTable& t = Unpremultiplied();
  ConvertRow(src, dst, n, [&t](std::uint32_t c) -> std::uint32_t {
    const std::uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    const std::uint8_t* ch = t.v[a];
    return (a << 24) | (std::uint32_t(ch[(c >> 16) & 0xFF]) << 16) | (std::uint32_t(ch[(c >> 8) & 0xFF]) << 8) |
           ch[c & 0xFF];
  });
}

// Looks only at the leading signature, testing the length before each comparison. A match does not
// mean the rest is well formed; the decoder chosen by it still has to check.
PictureFormat SniffFormat(std::span<const Byte> d) {
  if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::Png;
  if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return PictureFormat::Jpeg;
  if (d.size() >= 6 && (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
    return PictureFormat::Gif;
  if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

namespace {
DecodeResult Fail(std::string why) { return {false, std::move(why)}; }
DecodeResult Done() { return {true, {}}; }
std::string SizeText(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + "x" + std::to_string(h);
}
}  // namespace

// ---- PNG --------------------------------------------------------------------------

DecodeResult DecodePng(std::span<const Byte> data, Bitmap32& out, std::int64_t max_pixels) {
  // libpng's simplified interface works in two steps: the first reads the header and fills in
  // width and height, the second decodes. The size checks sit between them, so an oversized
  // picture is refused before its pixels are allocated.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data.data(), data.size()))
    return Fail(std::string("png: ") + img.message);
  if (!SizeAllowed(img.width, img.height) || img.width == 0 || img.height == 0 ||
      std::int64_t{img.width} * img.height > max_pixels) {
    // Once the first step has succeeded, leaving early has to release libpng's state by hand;
    // png_image_finish_read releases it itself, on failure too.
    png_image_free(&img);
    return Fail("png: picture too large or empty: " + SizeText(img.width, img.height));
  }
  img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB
  Bitmap32 pic;
  if (!pic.Resize(static_cast<int>(img.width), static_cast<int>(img.height))) {
    png_image_free(&img);
    return Fail("png: size refused");
  }
  // A row stride of 0 means rows packed without gaps, which is how Bitmap32 stores them. Decoding
  // goes into a local picture, so out keeps its old value on failure.
  if (!png_image_finish_read(&img, nullptr, pic.Pixels.data(), 0, nullptr))
    return Fail(std::string("png: ") + img.message);
  out = std::move(pic);
  return Done();
}

// An empty result means failure. The pixel count is compared with the stated size first, because
// libpng reads width*height pixels from the buffer.
std::vector<Byte> EncodePng(const Bitmap32& pic) {
  std::vector<Byte> bytes;
  if (pic.Empty() || pic.Pixels.size() != static_cast<std::size_t>(pic.Width) * pic.Height) return bytes;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(pic.Width);
  img.height = static_cast<png_uint_32>(pic.Height);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes the data.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, pic.Pixels.data(), 0, nullptr)) return bytes;
  bytes.resize(size);
  if (!png_image_write_to_memory(&img, bytes.data(), &size, 0, pic.Pixels.data(), 0, nullptr)) return {};
  // The second call stores the number of bytes it wrote in size, so the vector is cut to that.
  bytes.resize(size);
  return bytes;
}

// ---- JPEG -------------------------------------------------------------------------

namespace {
struct JpegError {
  // Must stay the first member: libjpeg holds only a pointer to mgr, and JpegErrorExit casts it
  // back to the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};
// libjpeg does not expect error_exit to return, so this jumps back to the setjmp of the running
// decoder or encoder. The text is formatted before the jump, since the landing code destroys
// cinfo.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
// Stands in for emit_message, so warnings and trace output print nothing; fatal errors still go
// through JpegErrorExit.
void JpegSilent(j_common_ptr, int) {}
}  // namespace

DecodeResult DecodeJpeg(std::span<const Byte> data, Bitmap32& out, std::int64_t max_pixels) {
  if (data.empty()) return Fail("jpeg: no data");
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilent;
  // Everything the jump may cross is plain data declared before setjmp.
  Bitmap32* pic = new Bitmap32;
  // Returns 0 when first called and 1 after a jump. It has to precede jpeg_create_decompress, as
  // that call can already fail. The pointer pic is not changed after this line, so it still holds
  // its value when the jump lands.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete pic;
    return Fail(std::string("jpeg: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // Gives the dimensions without decoding, so the limits are applied before any pixel memory is
  // requested.
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height) || cinfo.image_width == 0 || cinfo.image_height == 0 ||
      std::int64_t{cinfo.image_width} * cinfo.image_height > max_pixels) {
    const std::string why = "jpeg: picture too large or empty: " + SizeText(cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    delete pic;
    return Fail(why);
  }
  // Has to come after jpeg_read_header, which sets a default output colour space, and before
  // jpeg_start_decompress, which acts on it.
  cinfo.out_color_space = JCS_EXT_BGRA;  // the fourth byte comes out as 0xFF
  jpeg_start_decompress(&cinfo);
  if (!pic->Resize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height))) {
    jpeg_destroy_decompress(&cinfo);
    delete pic;
    return Fail("jpeg: size refused");
  }
  // libjpeg advances output_scanline itself. Each row is decoded straight into the bitmap, with no
  // buffer in between.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pic->Row(static_cast<int>(cinfo.output_scanline)));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Reached only after jpeg_finish_decompress, which can still jump, so a failed decode leaves out
  // as it was.
  out = std::move(*pic);
  delete pic;
  return Done();
}

// Returns an empty vector on failure. Quality is brought into 1 to 100, and the alpha byte is not
// stored, so see-through pixels keep just their colour values.
std::vector<Byte> EncodeJpeg(const Bitmap32& pic, int quality) {
  if (pic.Empty() || pic.Pixels.size() != static_cast<std::size_t>(pic.Width) * pic.Height) return {};
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilent;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = static_cast<JDIMENSION>(pic.Width);
  cinfo.image_height = static_cast<JDIMENSION>(pic.Height);
  // Four components must match the four-byte BGRA layout, and both fields must be set before
  // jpeg_set_defaults, which derives its settings from the input colour space.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The cast only satisfies libjpeg's non-const signature; the compressor reads the row and does
    // not write to it.
    JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(pic.Row(static_cast<int>(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buf and size are final only after jpeg_finish_compress. libjpeg allocated the buffer with
  // malloc, so it is copied here and freed below.
  std::vector<Byte> bytes(buf, buf + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buf);
  return bytes;
}

// ---- GIF --------------------------------------------------------------------------

namespace {
// The read position in the caller's bytes, handed to giflib as user data. pos never passes
// data.size(), because GifRead limits each step to what is left.
struct GifSource {
  std::span<const Byte> data;
  std::size_t pos = 0;
};
int GifRead(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (len <= 0) return 0;
  // With 100 bytes, pos at 96 and 10 requested, this copies 4. giflib takes the short count as a
  // read error, which is how a truncated stream shows itself.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), src->data.size() - src->pos);
  std::memcpy(buf, src->data.data() + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}
// Closes the giflib handle on whichever return path WalkGif takes.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int e = 0;
    if (gif) DGifCloseFile(gif, &e);
  }
};
}  // namespace

namespace {
// Rows of an interlaced frame come in four passes: every 8th row from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
int InterlacedRow(int i, int h) {
  // The row counts of the first three passes; the rest belong to the fourth. For h = 10 they are
  // 2, 1 and 2, so stored rows 0 to 9 land on 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  const int p1 = (h + 7) / 8, p2 = (h + 3) / 8, p3 = (h + 1) / 4;
  if (i < p1) return i * 8;
  i -= p1;
  if (i < p2) return 4 + i * 8;
  i -= p2;
  if (i < p3) return 2 + i * 4;
  return 1 + (i - p3) * 2;
}

// The screen a frame starts from: the previous frame's picture after its
// disposal.
void Dispose(Bitmap32& screen, int mode, const GifImageDesc& d, const Bitmap32& before) {
  // Clears to transparent, not to the stream's background colour. The rectangle was checked
  // against the screen in WalkGif, so the fill stays within the rows. Modes other than these two
  // leave the picture standing.
  if (mode == DISPOSE_BACKGROUND) {
    for (int y = d.Top; y < d.Top + d.Height; ++y)
      std::fill(screen.Row(y) + d.Left, screen.Row(y) + d.Left + d.Width, 0u);
  } else if (mode == DISPOSE_PREVIOUS && !before.Empty()) {
    screen = before;
  }
}
}  // namespace

namespace {
// One image of the stream as stored: its rectangle, its control block and
// its pixels (0, transparent, where the frame's transparent index is or a
// row is missing). rows is how many rows were read.
struct GifImage {
  GifImageDesc Desc;
  GraphicsControlBlock Gcb;
  // Refers to WalkGif's own buffer, valid only during the sink call. The sink may move the pixels
  // out, since the next image resizes the buffer anyway.
  Bitmap32& Pixels;
  int Rows;
};

// giflib's text for an error code; it has none (a null pointer) for codes
// it does not know, which damaged streams can leave behind.
std::string GifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "error " + std::to_string(code);
}

// Walks the images of a GIF stream. Each image's rectangle must lie on the
// logical screen; cost(desc) says how many pixels it spends of max_pixels,
// checked before its pixels are read. sink(image) takes each image that has
// at least one row; a frame cut short ends the walk with the rows it has.
// screen receives the logical screen's size.
template <class Cost, class Sink>
DecodeResult WalkGif(std::span<const Byte> data, std::int64_t max_pixels, int max_frames, int& W, int& H,
                     Cost cost, Sink sink) {
  // A caller can lower the limit but not raise it above the platform's own.
  max_pixels = std::min(max_pixels, PictureLimits::kMaxPixels);
  GifSource src{data, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return Fail("gif: " + GifErrorText(error));
  GifCloser closer{gif};
  // W and H are the caller's variables and are set before cost or sink runs, so lambdas that
  // capture them by reference see the real size.
  W = gif->SWidth;
  H = gif->SHeight;
  if (!SizeAllowed(W, H) || W <= 0 || H <= 0 || std::int64_t{W} * H > max_pixels)
    return Fail("gif: picture too large or empty: " + SizeText(W, H));
  int count = 0;
  std::int64_t pixels = 0;
  GraphicsControlBlock gcb{};
  // 0 is a valid colour index, so a merely zeroed control block would make the first palette entry
  // transparent.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  std::vector<GifPixelType> row;
  Bitmap32 frame;    // reused for the next image unless the sink took it
  std::string stop;  // why reading ended early
  while (count < max_frames) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      stop = GifErrorText(gif->Error);
      break;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
        stop = GifErrorText(gif->Error);
        break;
      }
      // The first byte of an extension block is its length and the data follows. A malformed
      // control block falls back to the defaults instead of ending the walk.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_ERROR) {
        gcb = {};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      }
      // All sub-blocks must be consumed, or the next record would be read from the middle of this
      // extension. giflib sets ext to null after the last one.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          stop = GifErrorText(gif->Error);
          ext = nullptr;
        }
      }
      if (!stop.empty()) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      stop = GifErrorText(gif->Error);
      break;
    }
    // A copy, because giflib overwrites gif->Image when it reads the next descriptor.
    const GifImageDesc d = gif->Image;
    const std::int64_t fl = d.Left, ft = d.Top, fw = d.Width, fh = d.Height;
    // A misplaced frame fails the whole walk, even if earlier images already went to the sink; a
    // stream that merely breaks off keeps them.
    if (fw <= 0 || fh <= 0 || fl < 0 || ft < 0 || fl + fw > W || ft + fh > H)
      return Fail("gif: frame " + std::to_string(count + 1) + " outside the picture: " + SizeText(fw, fh) + " at " +
                  std::to_string(fl) + "," + std::to_string(ft) + " on " + SizeText(W, H));
    const std::int64_t spend = cost(d);
    // Tested before the frame's memory is requested. With a limit of 4,000,000 and a cost of
    // 1,000,000 per image, four images pass and a fifth fails the walk.
    if (count >= PictureLimits::kMaxFrames || pixels + spend > max_pixels)
      return Fail("gif: animation too large: more than " + std::to_string(count) + " frames of " + SizeText(W, H));
    pixels += spend;
    // An image's own palette takes precedence over the stream's shared one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;

    if (!frame.Resize(static_cast<int>(fw), static_cast<int>(fh))) return Fail("gif: size refused");
    row.resize(static_cast<std::size_t>(fw));
    int rows = 0;
    for (; rows < fh; ++rows) {
      if (DGifGetLine(gif, row.data(), static_cast<int>(fw)) == GIF_ERROR) {
        stop = GifErrorText(gif->Error);
        break;
      }
      // Without a palette the row is still read, to move the stream on, but its pixels stay
      // transparent.
      if (!map) continue;
      const int y = d.Interlace ? InterlacedRow(rows, static_cast<int>(fh)) : rows;
      std::uint32_t* out = frame.Row(y);
      for (int x = 0; x < fw; ++x) {
        const int idx = row[static_cast<std::size_t>(x)];
        // Indices beyond the palette are treated like the transparent one; the zero left by Resize
        // stands.
        if (idx == gcb.TransparentColor || idx >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[idx];
        out[x] = 0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
      }
    }
    if (rows > 0) {
      sink(GifImage{d, gcb, frame, rows});
      ++count;
    }
    if (!stop.empty()) break;
    // A control block applies only to the image after it, so its delay, disposal and transparency
    // must not carry over.
    gcb = {};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  }
  // A read error counts as failure only if no image got through. A damaged animation otherwise
  // succeeds with what came before the break.
  if (count == 0) return Fail(std::string("gif: ") + (stop.empty() ? "no frames" : stop));
  return Done();
}

// Draws a frame's opaque pixels onto the screen at the frame's place.
void DrawOpaquePixels(Bitmap32& screen, const Bitmap32& frame, int left, int top) {
  for (int y = 0; y < frame.Height; ++y) {
    const std::uint32_t* in = frame.Row(y);
    std::uint32_t* out = screen.Row(top + y) + left;
    // WalkGif writes alpha as 0 or 255 only, so no blending is needed: a pixel either replaces
    // what is below or leaves it.
    for (int x = 0; x < frame.Width; ++x)
      if (in[x] >> 24) out[x] = in[x];
  }
}
}  // namespace

DecodeResult DecodeGif(std::span<const Byte> data, std::vector<GifFrame>& frames, std::int64_t max_pixels,
                       int max_frames) {
  // Every composed frame is a whole screen of pixels, so the frames
  // together must stay within the pixel cap.
  std::vector<GifFrame> result;
  GraphicsControlBlock last_gcb{};
  GifImageDesc last_desc{};
  Bitmap32 before;  // the screen before the last frame, for its disposal
  int W = 0, H = 0;
  const DecodeResult r = WalkGif(
      data, max_pixels, max_frames, W, H, [&](const GifImageDesc&) { return std::int64_t{W} * H; },
      [&](const GifImage& img) {
        Bitmap32 screen;
        if (result.empty()) {
          (void)screen.Resize(W, H);  // the size was checked before
        } else {
          // Each frame builds on the previous composed picture, after applying the disposal that
          // the previous frame asked for.
          screen = result.back().Picture;
          Dispose(screen, last_gcb.DisposalMode, last_desc, before);
        }
        // Has to sit between Dispose and the drawing: earlier it would keep the last frame's
        // remains, later it would include this frame. The copy is made only when this frame's
        // disposal will need it.
        before = img.Gcb.DisposalMode == DISPOSE_PREVIOUS ? screen : Bitmap32{};
        DrawOpaquePixels(screen, img.Pixels, img.Desc.Left, img.Desc.Top);
        // GIF delays count hundredths of a second, so 5 becomes 50 milliseconds; the result is not
        // allowed below 0.
        result.push_back({std::move(screen), std::max(0, img.Gcb.DelayTime) * 10});
        last_gcb = img.Gcb;
        last_desc = img.Desc;
      });
  if (!r) return r;
  frames = std::move(result);
  return Done();
}

DecodeResult VisitGifRaw(std::span<const Byte> data, int& width, int& height,
                         const std::function<void(const GifRawFrame&)>& visit, std::int64_t max_pixels,
                         int max_frames) {
  width = height = 0;
  int W = 0, H = 0;
  bool started = false;
  const DecodeResult r = WalkGif(
      data, max_pixels, max_frames, W, H, [](const GifImageDesc& d) { return std::int64_t{d.Width} * d.Height; },
      [&](const GifImage& img) {
        // The size is published before the first visit, so the visitor can already read width and
        // height.
        if (!started) {
          width = W;
          height = H;
          started = true;
        }
        // The frame lends the reader's buffer for the call and gives it back.
        GifRawFrame f{std::move(img.Pixels), img.Desc.Left, img.Desc.Top, std::max(0, img.Gcb.DelayTime) * 10};
        // The visitor must copy whatever it wants to keep, since the pixels go back to the reader
        // right after the call.
        visit(f);
        img.Pixels = std::move(f.Picture);
      });
  // The visitor may already have seen frames when a later one fails; a zero size goes with the
  // failed result.
  if (!r) width = height = 0;
  return r;
}

DecodeResult DecodeGifRaw(std::span<const Byte> data, GifRaw& out, std::int64_t max_pixels, int max_frames) {
  GifRaw result;
  // push_back copies each frame because its pixels are only lent. Collecting into a local result
  // keeps out unchanged on failure.
  const DecodeResult r = VisitGifRaw(
      data, result.Width, result.Height, [&](const GifRawFrame& f) { result.Frames.push_back(f); }, max_pixels,
      max_frames);
  if (!r) return r;
  out = std::move(result);
  return Done();
}

// ---- BMP --------------------------------------------------------------------------

namespace {
// The top byte is made unsigned before shifting, because a value of 128 or more shifted by 24
// would reach the sign bit of an int.
std::uint32_t Le32(const Byte* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const Byte* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

DecodeResult DecodeBmp(std::span<const Byte> d, Bitmap32& out, std::int64_t max_pixels) {
  // 14 bytes of file header plus at least 40 of info header. This guarantees that the fixed
  // offsets read below exist and that d.size() - 14 cannot wrap.
  if (d.size() < 14 + 40 || d[0] != 'B' || d[1] != 'M') return Fail("bmp: not a bitmap file");
  const std::uint32_t offBits = Le32(&d[10]);
  const std::uint32_t hdr = Le32(&d[14]);
  if (hdr < 40 || hdr > d.size() - 14) return Fail("bmp: bad header");
  const std::int32_t w = static_cast<std::int32_t>(Le32(&d[18]));
  const std::int32_t hRaw = static_cast<std::int32_t>(Le32(&d[22]));
  const int bpp = Le16(&d[28]);
  const std::uint32_t comp = Le32(&d[30]);
  std::uint32_t colors = Le32(&d[46]);
  if (hRaw == INT32_MIN) return Fail("bmp: bad height");
  // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
  const bool topDown = hRaw < 0;
  const std::int64_t h = topDown ? -static_cast<std::int64_t>(hRaw) : hRaw;
  if (w <= 0 || h <= 0 || !SizeAllowed(w, h) || std::int64_t{w} * h > max_pixels)
    return Fail("bmp: picture too large or empty: " + SizeText(w, h));
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32)) return Fail("bmp: unsupported depth");
  if (!(comp == 0 || (comp == 3 && bpp == 32))) return Fail("bmp: unsupported compression");
  // Palette
  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0 means the full palette for the depth, 256 entries at 8 bits; larger counts are
    // cut to that.
    if (colors == 0 || colors > (1u << bpp)) colors = 1u << bpp;
    const std::size_t palOff = 14 + static_cast<std::size_t>(hdr);
    // The offset is compared first so that the subtraction cannot go below zero; the pixel data
    // check further down works the same way.
    if (palOff > d.size() || colors * 4 > d.size() - palOff) return Fail("bmp: truncated palette");
    for (std::uint32_t i = 0; i < colors; ++i) palette.push_back(0xFF000000u | (Le32(&d[palOff + i * 4]) & 0xFFFFFF));
  }
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits take 30 bytes but occupy 32.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
  if (offBits > d.size() || stride * static_cast<std::uint64_t>(h) > d.size() - offBits)
    return Fail("bmp: truncated pixel data");
  Bitmap32 pic;
  if (!pic.Resize(w, static_cast<int>(h))) return Fail("bmp: size refused");
  bool anyAlpha = false;
  for (std::int64_t row = 0; row < h; ++row) {
    const Byte* s = &d[offBits + row * stride];
    std::uint32_t* o = pic.Row(static_cast<int>(topDown ? row : h - 1 - row));
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = 0;
      switch (bpp) {
        case 32:
          c = Le32(s + x * 4);
          if (c >> 24) anyAlpha = true;
          break;
        case 24:
          c = 0xFF000000u | s[x * 3] | (s[x * 3 + 1] << 8) | (std::uint32_t(s[x * 3 + 2]) << 16);
          break;
        default: {
          const int perByte = 8 / bpp;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0; at 1 bit, x = 10 reads bit 5 of the second byte.
          const int v = (s[x / perByte] >> ((perByte - 1 - x % perByte) * bpp)) & ((1 << bpp) - 1);
          // A file may list fewer colours than its depth can index; indices past the end become
          // opaque black.
          c = static_cast<std::uint32_t>(v) < palette.size() ? palette[v] : 0xFF000000u;
        }
      }
      o[x] = c;
    }
  }
  // A 32-bit file whose alpha bytes are all 0 carries no alpha at all.
  if (bpp == 32 && !anyAlpha)
    for (auto& p : pic.Pixels) p |= 0xFF000000u;
  out = std::move(pic);
  return Done();
}

DecodeResult DecodePicture(std::span<const Byte> data, Bitmap32& out, std::int64_t max_pixels) {
  switch (SniffFormat(data)) {
    case PictureFormat::Png: return DecodePng(data, out, max_pixels);
    case PictureFormat::Jpeg: return DecodeJpeg(data, out, max_pixels);
    case PictureFormat::Bmp: return DecodeBmp(data, out, max_pixels);
    case PictureFormat::Gif: {
      std::vector<GifFrame> frames;
      // Asks for one frame only, so max_pixels has to cover a single screen. Success implies at
      // least one frame, which makes front() valid.
      DecodeResult r = DecodeGif(data, frames, max_pixels, 1);
      if (r) out = std::move(frames.front().Picture);
      return r;
    }
    default: return Fail("unknown picture format");
  }
}

namespace {
// One pointer per thread, so a scope opened on one thread has no effect on the others.
thread_local PictureBudget* current_budget = nullptr;
}  // namespace

// Only the outermost scope on a thread installs its budget. A nested one leaves the outer budget
// in force and, through installed_, knows not to clear it on exit.
PictureBudgetScope::PictureBudgetScope(std::int64_t bytes) : budget_(bytes), installed_(current_budget == nullptr) {
  if (installed_) current_budget = &budget_;
}

PictureBudgetScope::~PictureBudgetScope() {
  if (installed_) current_budget = nullptr;
}

// Null when no scope is open on the calling thread.
PictureBudget* PictureBudgetScope::Current() { return current_budget; }

bool ReadFileBytes(const std::string& path, std::vector<Byte>& out) {
  // Plain reads: pictures read for every frame should not pay for a stream.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  // Accepts regular files up to 256 MiB (1 << 28 bytes), checked before the buffer is sized from
  // st_size.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= (off_t{1} << 28);
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
      // read may deliver less than requested, so the loop goes on from got; a call interrupted by
      // a signal is simply repeated.
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A file that shrank or failed midway counts as failure, and out is then left at full size
    // with only its first part read.
    ok = got == out.size();
  }
  ::close(fd);
  return ok;
}

bool WriteFileBytes(const std::string& path, std::span<const Byte> data) {
  // Opening truncates, so existing contents at the path are gone even if the write then fails.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace plat

// Decoders and encoders against ImageMagick, the size caps, and the font
// mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gfx.h"
#include "lsan_fonts.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("gfx_test_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

std::vector<Byte> Bytes(const fs::path& p) {
  std::vector<Byte> b;
  EXPECT_TRUE(plat::ReadFileBytes(p.string(), b)) << p;
  return b;
}

// A 4x3 picture with distinct colours and, optionally, alpha.
plat::Bitmap32 Sample(bool alpha) {
  plat::Bitmap32 b;
  EXPECT_TRUE(b.Resize(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      b.Row(y)[x] = (alpha ? std::uint32_t(60 + 60 * x) << 24 : 0xFF000000u) | (std::uint32_t(x * 80) << 16) |
                    (std::uint32_t(y * 100) << 8) | 0x33;
  return b;
}

// Pixel (x, y) as ImageMagick reads it: "r,g,b,a".
std::string MagickPixel(const fs::path& file, int x, int y) {
  const std::string cmd = "convert '" + file.string() + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.r+.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.g+.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.b+.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.a+.5)]' info:";
  FILE* f = popen(cmd.c_str(), "r");
  char buf[64] = {};
  if (f) {
    if (!fgets(buf, sizeof buf, f)) buf[0] = 0;
    pclose(f);
  }
  return buf;
}

std::string Channels(std::uint32_t c) {
  return std::to_string((c >> 16) & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string(c & 0xFF) +
         "," + std::to_string(c >> 24);
}

}  // namespace

TEST(GfxCodec, PngRoundTripMatchesImageMagickExactly) {
  const plat::Bitmap32 pic = Sample(true);
  const auto png = plat::EncodePng(pic);
  ASSERT_FALSE(png.empty());
  const fs::path file = TempDir() / "rt.png";
  ASSERT_TRUE(plat::WriteFileBytes(file.string(), png));
  for (auto [x, y] : {std::pair{0, 0}, {3, 0}, {1, 2}, {3, 2}}) EXPECT_EQ(MagickPixel(file, x, y), Channels(pic.Row(y)[x]));
  // And ImageMagick's own PNG reads back to the same pixels.
  const fs::path again = TempDir() / "rt_magick.png";
  ASSERT_EQ(Shell("convert '" + file.string() + "' PNG32:'" + again.string() + "'"), 0);
  plat::Bitmap32 back;
  ASSERT_TRUE(plat::DecodePng(Bytes(again), back).Ok);
  EXPECT_EQ(back.Pixels, pic.Pixels);
}

TEST(GfxCodec, JpegQuality100RoundTripIsCloseAndOpaque) {
  plat::Bitmap32 pic;
  ASSERT_TRUE(pic.Resize(32, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pic.Row(y)[x] = 0xFF000000u | (std::uint32_t(x * 8) << 16) | (std::uint32_t(y * 8) << 8) | 0x80;
  const auto jpg = plat::EncodeJpeg(pic, 100);
  ASSERT_FALSE(jpg.empty());
  const fs::path file = TempDir() / "rt.jpg";
  ASSERT_TRUE(plat::WriteFileBytes(file.string(), jpg));
  // ImageMagick reads our JPEG as quality 100.
  FILE* f = popen(("identify -format '%Q' '" + file.string() + "'").c_str(), "r");
  char q[16] = {};
  ASSERT_TRUE(f && fgets(q, sizeof q, f));
  pclose(f);
  EXPECT_STREQ(q, "100");
  plat::Bitmap32 back;
  ASSERT_TRUE(plat::DecodeJpeg(jpg, back).Ok);
  ASSERT_EQ(back.Width, 32);
  int worst = 0;
  for (std::size_t i = 0; i < back.Pixels.size(); ++i) {
    EXPECT_EQ(back.Pixels[i] >> 24, 0xFFu);
    for (int s = 0; s < 24; s += 8)
      worst = std::max(worst, std::abs(int((back.Pixels[i] >> s) & 0xFF) - int((pic.Pixels[i] >> s) & 0xFF)));
  }
  EXPECT_LE(worst, 8);  // chroma subsampling
  // A JPEG written by ImageMagick decodes to its pixels.
  const fs::path mk = TempDir() / "mk.jpg";
  ASSERT_EQ(Shell("convert -size 8x8 xc:'#3366CC' -quality 100 '" + mk.string() + "'"), 0);
  ASSERT_TRUE(plat::DecodeJpeg(Bytes(mk), back).Ok);
  EXPECT_NEAR(int((back.Pixels[27] >> 16) & 0xFF), 0x33, 2);
  EXPECT_NEAR(int(back.Pixels[27] & 0xFF), 0xCC, 2);
}

TEST(GfxCodec, BmpDepthsFromImageMagick) {
  const fs::path src = TempDir() / "src.png";
  ASSERT_EQ(Shell("convert -size 5x3 xc:'#10A0F0' -fill '#FF0000' -draw 'point 0,0' -fill '#00FF00' -draw 'point 4,2' '" +
                src.string() + "'"),
            0);
  for (const char* kind : {"BMP3:", "BMP:", "-type Palette BMP3:", "-type Bilevel BMP3:"}) {
    SCOPED_TRACE(kind);
    const std::string k = kind;
    const auto sp = k.rfind(' ');
    const std::string opts = sp == std::string::npos ? "" : k.substr(0, sp);
    const std::string fmt = sp == std::string::npos ? k : k.substr(sp + 1);
    const fs::path out = TempDir() / "out.bmp";
    ASSERT_EQ(Shell("convert '" + src.string() + "' " + opts + " " + fmt + "'" + out.string() + "'"), 0);
    plat::Bitmap32 pic;
    ASSERT_TRUE(plat::DecodeBmp(Bytes(out), pic).Ok);
    ASSERT_EQ(pic.Width, 5);
    ASSERT_EQ(pic.Height, 3);
    if (k.find("Bilevel") != std::string::npos) continue;  // two colours only
    EXPECT_EQ(pic.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(pic.Row(2)[4], 0xFF00FF00u);
    EXPECT_EQ(pic.Row(1)[2], 0xFF10A0F0u);
  }
}

TEST(GfxCodec, GifFramesDelaysAndTransparency) {
  const fs::path gif = TempDir() / "anim.gif";
  ASSERT_EQ(Shell("convert -delay 20 -size 6x4 xc:red -delay 50 xc:blue -dispose none -delay 7 "
                "\\( -size 6x4 xc:none -fill lime -draw 'point 1,1' \\) '" + gif.string() + "'"),
            0);
  std::vector<plat::GifFrame> frames;
  ASSERT_TRUE(plat::DecodeGif(Bytes(gif), frames).Ok);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].DelayMs, 200);
  EXPECT_EQ(frames[1].DelayMs, 500);
  EXPECT_EQ(frames[2].DelayMs, 70);
  EXPECT_EQ(frames[0].Picture.Row(0)[0], 0xFFFF0000u);
  EXPECT_EQ(frames[1].Picture.Row(3)[5], 0xFF0000FFu);
  EXPECT_EQ(frames[2].Picture.Row(1)[1], 0xFF00FF00u);
}

namespace {

// GIF files written byte by byte: a logical screen with a two-colour table
// and frames whose rectangles say what the test wants, whatever pixel data
// follows them.
struct GifBuilder {
  std::vector<Byte> bytes;
  GifBuilder(int w, int h) {
    for (char c : std::string("GIF89a")) bytes.push_back(static_cast<Byte>(c));
    Put16(w);
    Put16(h);
    bytes.insert(bytes.end(), {0x80, 0, 0});             // global table of 2 colours
    bytes.insert(bytes.end(), {255, 0, 0, 0, 0, 255});  // red, blue
  }
  void Put16(int v) {
    bytes.push_back(static_cast<Byte>(v));
    bytes.push_back(static_cast<Byte>(v >> 8));
  }
  // A frame; by default its data is one pixel of colour 0 (the data of a
  // 1 x 1 frame), which a larger frame runs out of.
  GifBuilder& Frame(int left, int top, int w, int h, std::vector<Byte> data = {2, 2, 0x44, 1, 0}) {
    bytes.push_back(0x2C);
    Put16(left);
    Put16(top);
    Put16(w);
    Put16(h);
    bytes.push_back(0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  std::vector<Byte> End() {
    bytes.push_back(0x3B);
    return bytes;
  }
};

}  // namespace

// Frames are checked before their pixels are read: a rectangle off the
// screen and frames beyond the pixel cap refuse the picture, whatever the
// frame claims.
// A damaged stream can leave giflib an error code it has no text for; the
// reader must still say why it stopped.
TEST(GfxCodec, GifErrorWithoutTextIsStillReported) {
  const std::vector<Byte> gif = {0x47, 0x49, 0x46, 0x38, 0x38, 0x9f, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x2c, 0xde, 0x00, 0x00, 0x00,
                                 0xff, 0x61, 0xff, 0x02, 0xa8, 0x00, 0x02, 0x44, 0x00, 0x01, 0x3b};
  std::vector<plat::GifFrame> frames;
  const plat::DecodeResult r = plat::DecodeGif(gif, frames);
  if (!r.Ok) {
    EXPECT_FALSE(r.Error.empty());
  }
  plat::Bitmap32 pic;
  const plat::DecodeResult first = plat::DecodePicture(gif, pic);
  if (!first.Ok) {
    EXPECT_FALSE(first.Error.empty());
  }
}

TEST(GfxCodec, GifFrameRectanglesAndTotalsAreCheckedFirst) {
  struct Case {
    const char* what;
    std::vector<Byte> gif;
    std::int64_t max_pixels;
    const char* error;  // nullptr: decodes
  };
  const std::int64_t cap = plat::PictureLimits::kMaxPixels;
  GifBuilder many(1, 1);
  for (int i = 0; i < plat::PictureLimits::kMaxFrames; ++i) many.Frame(0, 0, 1, 1);
  GifBuilder too_many = many;
  too_many.Frame(0, 0, 1, 1);
  const Case cases[] = {
      {"a 1.6 GB frame on a 1 x 1 screen", GifBuilder(1, 1).Frame(0, 0, 65535, 25000).End(), cap,
       "gif: frame 1 outside the picture: 65535x25000 at 0,0 on 1x1"},
      {"a frame past the right edge", GifBuilder(4, 4).Frame(3, 0, 2, 1).End(), cap, "outside the picture"},
      {"a frame at a huge offset", GifBuilder(4, 4).Frame(65535, 65535, 1, 1).End(), cap, "outside the picture"},
      {"an empty frame", GifBuilder(4, 4).Frame(0, 0, 0, 0).End(), cap, "outside the picture"},
      {"the second frame off the screen", GifBuilder(4, 4).Frame(0, 0, 1, 1).Frame(0, 4, 1, 1).End(), cap,
       "frame 2 outside the picture"},
      {"a frame at the corner", GifBuilder(4, 4).Frame(3, 3, 1, 1).End(), cap, nullptr},
      {"three screens with room for two", GifBuilder(4, 4).Frame(0, 0, 1, 1).Frame(1, 1, 1, 1).Frame(2, 2, 1, 1).End(),
       32, "gif: animation too large: more than 2 frames of 4x4"},
      {"three screens with room for three", GifBuilder(4, 4).Frame(0, 0, 1, 1).Frame(1, 1, 1, 1).Frame(2, 2, 1, 1).End(),
       48, nullptr},
      {"a screen over the budget", GifBuilder(8, 8).Frame(0, 0, 1, 1).End(), 63, "picture too large"},
      {"the most frames", many.End(), cap, nullptr},
      {"one frame more", too_many.End(), cap, "animation too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<plat::GifFrame> frames;
    const plat::DecodeResult r = plat::DecodeGif(c.gif, frames, c.max_pixels);
    if (!c.error) {
      ASSERT_TRUE(r.Ok) << r.Error;
      EXPECT_FALSE(frames.empty());
      continue;
    }
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << r.Error;
  }
  // The first picture of an animation is read without the frames after it.
  plat::Bitmap32 pic;
  ASSERT_TRUE(plat::DecodePicture(GifBuilder(4, 4).Frame(3, 3, 1, 1).Frame(0, 9, 1, 1).End(), pic).Ok);
  EXPECT_EQ(pic.Row(3)[3], 0xFFFF0000u);
  EXPECT_EQ(pic.Row(0)[0], 0u);
}

// Frames placed on the screen, interlaced rows, and a cut file that keeps
// the frames before the cut, checked against what ImageMagick wrote.
TEST(GfxCodec, GifFramesPlacedInterlacedAndCut) {
  const fs::path gif = TempDir() / "placed.gif";
  ASSERT_EQ(Shell("convert -size 6x4 xc:red \\( -size 2x2 xc:blue -repage 6x4+4+2 \\) "
                  "\\( -size 6x9 gradient:white-black -interlace GIF -repage 6x4+0+0 -crop 6x4+0+0 \\) "
                  "-interlace GIF '" + gif.string() + "'"),
            0);
  const auto bytes = Bytes(gif);
  std::vector<plat::GifFrame> frames;
  ASSERT_TRUE(plat::DecodeGif(bytes, frames).Ok);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].Picture.Row(3)[5], 0xFF0000FFu);
  EXPECT_EQ(frames[1].Picture.Row(3)[3], 0xFFFF0000u);
  // Interlaced rows land in order: brightness falls from top to bottom.
  const std::string want = MagickPixel(gif.string() + "[2]", 0, 3);
  EXPECT_EQ(Channels(frames[2].Picture.Row(3)[0]), want);
  EXPECT_GT(frames[2].Picture.Row(0)[0] & 0xFF, frames[2].Picture.Row(3)[0] & 0xFF);
  // Cut inside the last frame's data: the frames before stay.
  std::vector<plat::GifFrame> cut;
  const auto r = plat::DecodeGif(std::span(bytes.data(), bytes.size() - 12), cut);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_GE(cut.size(), 2u);
  EXPECT_EQ(cut[1].Picture.Row(3)[5], 0xFF0000FFu);
}

// Raw frames keep their own rectangles and transparency, with no frame
// drawn over another; the checks are those of the composed frames.
TEST(GfxCodec, GifRawFramesKeepTheirRectangles) {
  const fs::path gif = TempDir() / "raw.gif";
  ASSERT_EQ(Shell("convert -size 6x4 xc:red \\( -size 2x2 xc:blue -repage 6x4+4+2 \\) "
                  "\\( -size 3x1 xc:none -fill lime -draw 'point 1,0' -repage 6x4+1+1 \\) '" +
                  gif.string() + "'"),
            0);
  plat::GifRaw raw;
  ASSERT_TRUE(plat::DecodeGifRaw(Bytes(gif), raw).Ok);
  EXPECT_EQ(raw.Width, 6);
  EXPECT_EQ(raw.Height, 4);
  ASSERT_EQ(raw.Frames.size(), 3u);
  const struct {
    int left, top, w, h;
  } want[] = {{0, 0, 6, 4}, {4, 2, 2, 2}, {1, 1, 3, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const plat::GifRawFrame& f = raw.Frames[static_cast<std::size_t>(i)];
    EXPECT_EQ(f.Left, want[i].left);
    EXPECT_EQ(f.Top, want[i].top);
    EXPECT_EQ(f.Picture.Width, want[i].w);
    EXPECT_EQ(f.Picture.Height, want[i].h);
  }
  EXPECT_EQ(raw.Frames[1].Picture.Row(1)[1], 0xFF0000FFu);
  EXPECT_EQ(raw.Frames[2].Picture.Row(0)[0] >> 24, 0u);  // transparent, not red from below
  EXPECT_EQ(raw.Frames[2].Picture.Row(0)[1], 0xFF00FF00u);
  // A frame off the screen refuses the picture here too.
  EXPECT_FALSE(plat::DecodeGifRaw(GifBuilder(4, 4).Frame(3, 0, 2, 1).End(), raw).Ok);
  // Raw frames spend their own pixels: three 1 x 1 frames fit a budget of
  // one 4 x 4 screen.
  EXPECT_TRUE(plat::DecodeGifRaw(GifBuilder(4, 4).Frame(0, 0, 1, 1).Frame(1, 1, 1, 1).Frame(2, 2, 1, 1).End(), raw,
                                 16)
                  .Ok);
}

TEST(GfxCodec, OversizedAndBrokenPicturesAreRefused) {
  // A BMP header claiming 100000 x 100000 pixels.
  std::vector<Byte> bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
  auto put = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = Byte(v >> (8 * i));
  };
  put(18, 100000);
  put(22, 100000);
  plat::Bitmap32 pic;
  auto r = plat::DecodeBmp(bmp, pic);
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("too large"), std::string::npos);
  // A GIF whose logical screen is 65535 x 65535.
  const fs::path small = TempDir() / "s.gif";
  ASSERT_EQ(Shell("convert -size 2x2 xc:red '" + small.string() + "'"), 0);
  auto gif = Bytes(small);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  std::vector<plat::GifFrame> frames;
  EXPECT_FALSE(plat::DecodeGif(gif, frames).Ok);
  // A PNG of 20000 x 1 pixels is over the side cap.
  plat::Bitmap32 wide;
  wide.Width = 20000;
  wide.Height = 1;
  wide.Pixels.assign(20000, 0xFFFF0000u);
  const auto widePng = plat::EncodePng(wide);
  ASSERT_FALSE(widePng.empty());
  EXPECT_FALSE(plat::DecodePng(widePng, pic).Ok);
  // Every prefix of a valid PNG and JPEG fails cleanly.
  const auto png = plat::EncodePng(Sample(true));
  for (std::size_t n = 0; n + 12 < png.size(); n += 7)  // the pixels end before IEND
    EXPECT_FALSE(plat::DecodePicture(std::span(png.data(), n), pic).Ok) << n;
  const auto jpg = plat::EncodeJpeg(Sample(false), 90);
  for (std::size_t n = 0; n < jpg.size() / 2; n += 5) EXPECT_FALSE(plat::DecodeJpeg(std::span(jpg.data(), n), pic).Ok) << n;
  EXPECT_FALSE(pic.Resize(-1, 5));
  EXPECT_FALSE(pic.Resize(20000, 20000));
}

// A picture resized comes back clear whether its memory is new (taken in
// one piece from the system) or the old picture's; making pages present
// changes no byte of them.
TEST(GfxBitmap, AResizedPictureIsClearOnNewOrUsedMemory) {
  plat::Bitmap32 pic;
  auto fill = [&] { std::fill(pic.Pixels.begin(), pic.Pixels.end(), 0xDEADBEEFu); };
  auto clear = [&] { return std::all_of(pic.Pixels.begin(), pic.Pixels.end(), [](std::uint32_t p) { return p == 0; }); };
  const struct {
    int w, h;
  } steps[] = {{64, 64}, {512, 512}, {10, 10}, {400, 400}, {700, 300}};
  for (const auto& s : steps) {
    ASSERT_TRUE(pic.Resize(s.w, s.h));
    EXPECT_EQ(pic.Pixels.size(), std::size_t(s.w) * s.h);
    EXPECT_TRUE(clear()) << s.w << "x" << s.h;
    fill();
  }
  std::vector<Byte> bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<Byte>(i * 13 + 5);
  const std::vector<Byte> kept = bytes;
  plat::PrefaultForWriting(bytes.data() + 3, bytes.size() - 10);
  plat::PrefaultForWriting(bytes.data(), 0);
  EXPECT_EQ(bytes, kept);
}

TEST(GfxFiles, WholeRegularFilesOnly) {
  const fs::path f = TempDir() / "bytes.bin";
  std::vector<Byte> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Byte>(i * 7);
  ASSERT_TRUE(plat::WriteFileBytes(f.string(), data));
  std::vector<Byte> back{1, 2, 3};
  ASSERT_TRUE(plat::ReadFileBytes(f.string(), back));
  EXPECT_EQ(back, data);
  const fs::path empty = TempDir() / "empty.bin";
  ASSERT_TRUE(plat::WriteFileBytes(empty.string(), {}));
  EXPECT_TRUE(plat::ReadFileBytes(empty.string(), back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(plat::ReadFileBytes((TempDir() / "missing.bin").string(), back));
  EXPECT_FALSE(plat::ReadFileBytes(TempDir().string(), back)) << "a folder is no file";
}

TEST(GfxConvert, PremultiplyTruncatesAndRoundTripsOpaque) {
  const std::uint32_t in[] = {0x80FF8001u, 0x00FFFFFFu, 0xFF123456u, 0x01FFFFFFu};
  std::uint32_t pm[4], back[4];
  plat::PremultiplyRow(in, pm, 4);
  EXPECT_EQ(pm[0], 0x80804000u);  // 255*128/255 = 128, 128*128/255 = 64.25 -> 64, 1*128/255 -> 0
  EXPECT_EQ(pm[1], 0u);
  EXPECT_EQ(pm[2], 0xFF123456u);
  EXPECT_EQ(pm[3], 0x01010101u);
  plat::UnpremultiplyRow(pm, back, 4);
  EXPECT_EQ(back[0], 0x80FF8000u);
  std::uint32_t again[4];
  plat::PremultiplyRow(back, again, 4);
  EXPECT_EQ(again[0], pm[0]);
  EXPECT_EQ(back[2], 0xFF123456u);
  EXPECT_EQ(back[3], 0x01FFFFFFu);
}

TEST(GfxFonts, ProgramFamiliesResolveToWenQuanYi) {
  ASSERT_TRUE(plat::SetupFonts());
  const std::pair<const char*, const char*> cases[] = {
      {"宋体", "WenQuanYi Micro Hei"},         {"新宋体", "WenQuanYi Micro Hei Mono"},
      {"SimSun", "WenQuanYi Micro Hei"},       {"NSimSun", "WenQuanYi Micro Hei Mono"},
      {"黑体", "WenQuanYi Micro Hei"},         {"SimHei", "WenQuanYi Micro Hei"},
      {"Tahoma", "WenQuanYi Micro Hei"},       {"No Such Family", "WenQuanYi Micro Hei"},
  };
  for (const auto& [asked, got] : cases) EXPECT_EQ(plat::ResolveFontFamily(asked), got) << asked;
}

// Whole rows as windows have them: runs of opaque and of clear pixels,
// edges between, any length; converted at once and in place they must give
// what each pixel gives alone.
TEST(GfxConvert, RowsConvertAsTheirPixelsDoAlone) {
  std::mt19937 rng(11);
  const auto rnd = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint32_t> row(rnd(70));
    for (std::size_t x = 0; x < row.size();) {
      const std::uint32_t kind = rnd(3), len = 1 + rnd(12);
      for (std::uint32_t k = 0; k < len && x < row.size(); ++k, ++x) {
        const std::uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : rnd(256);
        row[x] = (a << 24) | rnd(0x1000000);
      }
    }
    for (auto convert : {&plat::PremultiplyRow, &plat::UnpremultiplyRow}) {
      std::vector<std::uint32_t> each(row.size()), whole(row.size()), inPlace = row;
      for (std::size_t x = 0; x < row.size(); ++x) convert(&row[x], &each[x], 1);
      convert(row.data(), whole.data(), row.size());
      convert(inPlace.data(), inPlace.data(), inPlace.size());
      ASSERT_EQ(whole, each) << "round " << round;
      ASSERT_EQ(inPlace, each) << "round " << round;
    }
  }
}

TEST(GfxConvert, EveryPremultipliedValueSurvivesTheRoundTrip) {
  for (std::uint32_t a = 1; a < 256; ++a)
    for (std::uint32_t c = 0; c <= a; ++c) {
      const std::uint32_t pm = (a << 24) | (c << 16) | (c << 8) | c;
      std::uint32_t straight, back;
      plat::UnpremultiplyRow(&pm, &straight, 1);
      plat::PremultiplyRow(&straight, &back, 1);
      ASSERT_EQ(back, pm) << a << " " << c;
    }
}

// The camera JPEG decoder: frames without Huffman tables, agreement with
// TurboJPEG and with ffmpeg, and broken input of every kind.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "mjpegdecode.h"

namespace {

std::vector<std::uint8_t> TurboBottomUp(const std::vector<std::uint8_t>& jpeg, int w, int h) {
  tjhandle tj = tjInitDecompress();
  std::vector<std::uint8_t> out(3 * static_cast<std::size_t>(w) * h);
  const int rc = tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 3 * w, h, TJPF_BGR,
                               TJFLAG_BOTTOMUP);
  tjDestroy(tj);
  EXPECT_EQ(rc, 0);
  return out;
}

TEST(MjpegDecoder, FramesWithoutTablesDecodeAsWithThem) {
  const int w = 320, h = 240;
  const auto jpeg = jpegtest::Encode(jpegtest::Gradient(w, h), w, h);
  const auto bare = jpegtest::StripHuffmanTables(jpeg);
  ASSERT_LT(bare.size(), jpeg.size());
  plat::MjpegDecoder d;
  std::vector<std::uint8_t> a(3 * w * h), b(a.size());
  ASSERT_TRUE(d.Decode(jpeg.data(), jpeg.size(), w, h, a.data())) << d.Error();
  EXPECT_FALSE(d.AddedTables());
  ASSERT_TRUE(d.Decode(bare.data(), bare.size(), w, h, b.data())) << d.Error();
  EXPECT_TRUE(d.AddedTables());
  EXPECT_EQ(a, b);
  // The same library's own one-call decoder agrees to the byte.
  EXPECT_EQ(a, TurboBottomUp(jpeg, w, h));
  // And the decoder goes back to the frame's own tables afterwards.
  std::vector<std::uint8_t> c(a.size());
  ASSERT_TRUE(d.Decode(jpeg.data(), jpeg.size(), w, h, c.data()));
  EXPECT_EQ(a, c);
}

TEST(MjpegDecoder, RefusesWhatIsNotAFrameOfTheSize) {
  const int w = 160, h = 120;
  const auto jpeg = jpegtest::Encode(jpegtest::Gradient(w, h), w, h);
  plat::MjpegDecoder d;
  std::vector<std::uint8_t> out(3 * 320 * 240);
  EXPECT_FALSE(d.Decode(jpeg.data(), jpeg.size(), 320, 240, out.data()));
  EXPECT_NE(d.Error().find("160x120"), std::string::npos) << d.Error();
  EXPECT_FALSE(d.Decode(jpeg.data(), 0, w, h, out.data()));
  EXPECT_FALSE(d.Decode(nullptr, 100, w, h, out.data()));
  const std::vector<std::uint8_t> text(1000, 'x');
  EXPECT_FALSE(d.Decode(text.data(), text.size(), w, h, out.data()));
  EXPECT_FALSE(d.Error().empty());
  // Still good for the next frame.
  EXPECT_TRUE(d.Decode(jpeg.data(), jpeg.size(), w, h, out.data())) << d.Error();
}

TEST(MjpegDecoder, EveryPrefixAndBitFlipsAreSafe) {
  const int w = 64, h = 48;
  const auto jpeg = jpegtest::Encode(jpegtest::Gradient(w, h), w, h, 50);
  plat::MjpegDecoder d;
  std::vector<std::uint8_t> out(3 * w * h);
  int accepted = 0;
  for (std::size_t n = 0; n < jpeg.size(); ++n) accepted += d.Decode(jpeg.data(), n, w, h, out.data());
  // Only prefixes that lose nothing but the end marker can decode whole.
  EXPECT_LE(accepted, 2);
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    auto bad = jpeg;
    for (int k = 0; k < 1 + i % 4; ++k) bad[rng() % bad.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    d.Decode(bad.data(), bad.size(), w, h, out.data());
  }
  EXPECT_TRUE(d.Decode(jpeg.data(), jpeg.size(), w, h, out.data()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(MjpegDecoder, AgreesWithFfmpegOnItsOwnFrames) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("mjpeg_ffmpeg_" + std::to_string(getpid()));
  fs::create_directories(dir);
  plat::MjpegDecoder d;
  for (auto [w, h] : {std::pair{160, 120}, std::pair{640, 480}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const fs::path jpg = dir / (size + ".jpg"), bgr = dir / (size + ".bgr");
    // A camera-like frame: smooth colours, 4:2:2, standard tables, then
    // sent without them. The picture is a formula, so every run encodes the
    // same frame (ffmpeg's gradients source differs from run to run).
    const std::string make = "ffmpeg -v error -y -f lavfi -i \"nullsrc=size=" + size +
                             ":rate=1,format=gbrp,geq=r='X*255/W':g='Y*255/H':b='(W-X)*255/W'\"" +
                             " -frames:v 1 -pix_fmt yuvj422p -c:v mjpeg -huffman default -q:v 3 " + jpg.string();
    const std::string decode = "ffmpeg -v error -y -i " + jpg.string() +
                               " -vf vflip -sws_flags accurate_rnd+bitexact -pix_fmt bgr24 -f rawvideo " +
                               bgr.string();
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    const auto frame = jpegtest::StripHuffmanTables(ReadBytes(jpg));
    const auto want = ReadBytes(bgr);
    ASSERT_EQ(want.size(), 3u * w * h);
    std::vector<std::uint8_t> got(want.size());
    ASSERT_TRUE(d.Decode(frame.data(), frame.size(), w, h, got.data())) << d.Error();
    EXPECT_TRUE(d.AddedTables());
    // The two decoders differ in their inverse transform, chroma
    // upsampling (libjpeg-turbo interpolates, swscale repeats) and colour
    // arithmetic. Measured: mean 0.75 at 160x120 and 0.37 at 640x480,
    // maximum 3 at both. (On pictures with one-pixel colour edges, such as
    // ffmpeg's testsrc2, the upsampling alone makes differences of up to
    // 113 at those edges.)
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const int diff = std::abs(got[i] - want[i]);
      sum += diff;
      worst = std::max(worst, diff);
    }
    const double mean = sum / static_cast<double>(got.size());
    EXPECT_LT(mean, 1.0);
    EXPECT_LE(worst, 4);
    std::printf("MJPEG %s against ffmpeg: mean %.2f, max %d\n", size.c_str(), mean, worst);
  }
  fs::remove_all(dir);
}

}  // namespace

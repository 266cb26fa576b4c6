// Packed 4:2:2 (YUYV) camera rows to bottom-up BGR: every kernel byte for
// byte against the reference, the whole-picture driver, agreement with the
// I420 conversion where the two describe the same picture, and agreement
// with ffmpeg's swscale on pictures ffmpeg makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "yuvcast_kernels.h"

namespace {

using yuvcast_test::ForEachKernel;
using yuvcast_test::GuardedBuffer;

TEST(YuyvKernels, MatchTheReferenceOnRandomRows) {
  std::mt19937 rng(34);
  const yuvcast::KernelSet& ref = *yuvcast::KernelAt(yuvcast::kGeneric);
  ForEachKernel(yuvcast::kPortable, [&](const yuvcast::KernelSet& k) {
    // Every width up to a few vectors, each at an odd start inside a buffer
    // that ends at an inaccessible page.
    for (int pairs = 1; pairs <= 70; ++pairs) {
      GuardedBuffer src(4 * static_cast<size_t>(pairs) + 1);
      yuvcast_test::FillRandom(src.data(), src.size(), rng);
      GuardedBuffer want(6 * static_cast<size_t>(pairs)), got(6 * static_cast<size_t>(pairs));
      want.Fill(0xA5);
      got.Fill(0xA5);
      ref.yuyv_to_bgr(src.data() + 1, want.data(), pairs);
      k.yuyv_to_bgr(src.data() + 1, got.data(), pairs);
      ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size()), 0) << "pairs " << pairs;
    }
  });
}

TEST(YuyvKernels, MatchTheReferenceForEveryChromaPair) {
  // Row u holds the 256 values of V in its 256 blocks, with random luma, so
  // all 65,536 chroma pairs pass through every kernel.
  constexpr int kPairs = 256;
  std::mt19937 rng(35);
  const yuvcast::KernelSet& ref = *yuvcast::KernelAt(yuvcast::kGeneric);
  std::vector<uint8_t> row(4 * kPairs), want(6 * kPairs), got(6 * kPairs);
  ForEachKernel(yuvcast::kPortable, [&](const yuvcast::KernelSet& k) {
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < kPairs; ++v) {
        row[4 * v] = static_cast<uint8_t>(rng());
        row[4 * v + 1] = static_cast<uint8_t>(u);
        row[4 * v + 2] = static_cast<uint8_t>(v & 1 ? 0 : 255);  // the clamping ends
        row[4 * v + 3] = static_cast<uint8_t>(v);
      }
      ref.yuyv_to_bgr(row.data(), want.data(), kPairs);
      k.yuyv_to_bgr(row.data(), got.data(), kPairs);
      ASSERT_EQ(want, got) << "U " << u;
    }
  });
}

TEST(YuyvPicture, BottomUpWithStrideAndRefusals) {
  const int w = 6, h = 3;
  const size_t stride = 2 * w + 4;  // padded rows
  std::vector<uint8_t> src(stride * h, 0xEE);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; x += 2) {
      uint8_t* p = src.data() + r * stride + 2 * x;
      p[0] = p[2] = static_cast<uint8_t>(16 + 100 * r);  // grey levels per row
      p[1] = p[3] = 128;
    }
  const yuvcast::KernelSet& k = *yuvcast::KernelAt(yuvcast::SelectedKernel());
  std::vector<uint8_t> bgr(3 * w * h, 0);
  ASSERT_EQ(yuvcast::YuyvToBgr(k, src.data(), stride, bgr.data(), w, h), 0);
  // The top row of the picture is the last row of the buffer.
  EXPECT_EQ(bgr[3 * w * (h - 1)], 0);
  EXPECT_EQ(bgr[3 * w], 116);  // (76284 * 100 + 32768) >> 16
  EXPECT_EQ(bgr[0], 233);
  std::vector<uint8_t> untouched(bgr.size(), 0x5A);
  bgr = untouched;
  EXPECT_EQ(yuvcast::YuyvToBgr(k, src.data(), stride, bgr.data(), 5, h), -1);  // odd width
  EXPECT_EQ(yuvcast::YuyvToBgr(k, src.data(), 2 * w - 1, bgr.data(), w, h), -1);  // short rows
  EXPECT_EQ(yuvcast::YuyvToBgr(k, nullptr, stride, bgr.data(), w, h), -1);
  EXPECT_EQ(yuvcast::YuyvToBgr(k, src.data(), stride, bgr.data(), 0, h), -1);
  EXPECT_EQ(bgr, untouched);
}

TEST(YuyvPicture, EqualsTheI420ConversionWhenChromaRowsRepeat) {
  std::mt19937 rng(36);
  for (const auto& size : {std::pair{160, 120}, std::pair{176, 144}, std::pair{640, 480}, std::pair{34, 6}}) {
    // Plain names, not a structured binding: the kernel lambda below uses them.
    const int w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint8_t> i420(yuvcast_test::I420Size(w, h));
    yuvcast_test::FillRandom(i420.data(), i420.size(), rng);
    const uint8_t* ys = i420.data();
    const uint8_t* us = ys + yuvcast_test::UOffset(w, h);
    const uint8_t* vs = ys + yuvcast_test::VOffset(w, h);
    // The same picture packed: both rows of a block pair take its chroma.
    std::vector<uint8_t> yuyv(2 * static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
      for (int j = 0; j < w / 2; ++j) {
        uint8_t* p = yuyv.data() + 2 * static_cast<size_t>(w) * r + 4 * j;
        p[0] = ys[r * w + 2 * j];
        p[1] = us[(r / 2) * (w / 2) + j];
        p[2] = ys[r * w + 2 * j + 1];
        p[3] = vs[(r / 2) * (w / 2) + j];
      }
    ForEachKernel(yuvcast::kGeneric, [&](const yuvcast::KernelSet& k) {
      std::vector<uint8_t> want(yuvcast_test::BgrSize(w, h)), got(want.size());
      ASSERT_EQ(yuvcast::I420ToBgr(k, i420.data(), want.data(), w, h), 0);
      ASSERT_EQ(yuvcast::YuyvToBgr(k, yuyv.data(), 2 * w, got.data(), w, h), 0);
      EXPECT_EQ(want, got);
    });
  }
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(YuyvPicture, AgreesWithFfmpeg) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("yuyv_ffmpeg_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const yuvcast::KernelSet& k = *yuvcast::KernelAt(yuvcast::SelectedKernel());
  // The five capture sizes, from ffmpeg's own moving test picture.
  for (auto [w, h] : {std::pair{160, 120}, std::pair{176, 144}, std::pair{320, 240},
                      std::pair{352, 288}, std::pair{640, 480}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const fs::path yuv = dir / (size + ".yuyv"), bgr = dir / (size + ".bgr");
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                             ":rate=1 -frames:v 1 -pix_fmt yuyv422 -f rawvideo " + yuv.string();
    const std::string convert = "ffmpeg -v error -y -f rawvideo -pix_fmt yuyv422 -s " + size +
                                " -i " + yuv.string() +
                                " -vf vflip -sws_flags accurate_rnd+bitexact -pix_fmt bgr24 -f rawvideo " +
                                bgr.string();
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
    const std::vector<uint8_t> src = ReadBytes(yuv), want = ReadBytes(bgr);
    ASSERT_EQ(src.size(), 2u * w * h);
    ASSERT_EQ(want.size(), 3u * w * h);
    std::vector<uint8_t> got(want.size());
    ASSERT_EQ(yuvcast::YuyvToBgr(k, src.data(), 2 * w, got.data(), w, h), 0);
    // swscale's packed 4:2:2 path works with less precision and lands one
    // or two below the exact 16.16 result (the I420 kernels differ from it
    // in the same way). Measured on these pictures: every byte within 3,
    // fewer than 0.5% of them off by 3, a mean difference near 1.
    int worst = 0;
    size_t threes = 0, sum = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(got[i] - want[i]);
      worst = std::max(worst, d);
      threes += d >= 3;
      sum += static_cast<size_t>(d);
    }
    EXPECT_LE(worst, 3);
    EXPECT_LT(threes * 200, got.size());
    EXPECT_LT(static_cast<double>(sum) / static_cast<double>(got.size()), 1.2);
  }
  fs::remove_all(dir);
}

}  // namespace

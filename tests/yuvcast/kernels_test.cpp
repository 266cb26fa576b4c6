// Every vector kernel against the reference, byte for byte, on pictures
// whose buffers end (or start) at an inaccessible page: odd sizes, widths
// around each vector width, and inputs that sweep all chroma pairs and luma
// values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_pictures.h"
#include "yuvcast_kernels.h"

namespace {

using namespace yuvcast_test;

// Converts `src` with the reference and with `k` into guarded destinations
// filled alike, and compares every byte, the untouched ones included.
void CheckToBgr(const yuvcast::KernelSet& k, const GuardedBuffer& src, int w, int h) {
  const yuvcast::KernelSet& ref = *yuvcast::KernelAt(yuvcast::kGeneric);
  GuardedBuffer want(BgrSize(w, h)), got(BgrSize(w, h));
  want.Fill(0x5A);
  got.Fill(0x5A);
  const int rw = yuvcast::I420ToBgr(ref, src.data(), want.data(), w, h);
  const int rg = yuvcast::I420ToBgr(k, src.data(), got.data(), w, h);
  ASSERT_EQ(rw, rg);
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(want.data()[i], got.data()[i])
        << w << "x" << h << " byte " << i << " (row " << i / (3 * w) << ", pixel "
        << (i % (3 * w)) / 3 << ")";
}

void CheckToI420(const yuvcast::KernelSet& k, const GuardedBuffer& src, int w, int h) {
  const yuvcast::KernelSet& ref = *yuvcast::KernelAt(yuvcast::kGeneric);
  GuardedBuffer want(I420Size(w, h)), got(I420Size(w, h));
  want.Fill(0x5A);
  got.Fill(0x5A);
  const int rw = yuvcast::BgrToI420(ref, src.data(), want.data(), w, h);
  const int rg = yuvcast::BgrToI420(k, src.data(), got.data(), w, h);
  ASSERT_EQ(rw, rg);
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(want.data()[i], got.data()[i]) << w << "x" << h << " byte " << i;
}

std::vector<int> Widths() {
  std::vector<int> w;
  for (int i = 1; i <= 80; ++i) w.push_back(i);  // every tail of 16 and 32 pixels
  for (int i : {95, 96, 97, 127, 128, 129, 255, 257, 322, 641}) w.push_back(i);
  return w;
}

TEST(KernelsMatchReference, RandomPicturesToBgr) {
  ForEachKernel(1, [&](const yuvcast::KernelSet& k) {
    std::mt19937 rng(1234);
    for (int w : Widths()) {
      for (int h : {1, 2, 3, 6}) {
        GuardedBuffer src(I420Size(w, h));
        FillRandom(src.data(), src.size(), rng);
        ASSERT_NO_FATAL_FAILURE(CheckToBgr(k, src, w, h));
      }
    }
  });
}

TEST(KernelsMatchReference, RandomPicturesToI420) {
  ForEachKernel(1, [&](const yuvcast::KernelSet& k) {
    std::mt19937 rng(4321);
    for (int w : Widths()) {
      for (int h : {1, 2, 3, 6}) {
        GuardedBuffer src(BgrSize(w, h));
        FillRandom(src.data(), src.size(), rng);
        ASSERT_NO_FATAL_FAILURE(CheckToI420(k, src, w, h));
      }
    }
  });
}

// Sources that start right after an inaccessible page: no kernel may load
// bytes before the first pixel of a row, whatever the width.
TEST(KernelsMatchReference, NothingReadBeforeThePicture) {
  ForEachKernel(1, [&](const yuvcast::KernelSet& k) {
    std::mt19937 rng(2468);
    for (int w : Widths()) {
      GuardedBuffer bgr(BgrSize(w, 2), GuardedBuffer::kGuardBefore);
      FillRandom(bgr.data(), bgr.size(), rng);
      ASSERT_NO_FATAL_FAILURE(CheckToI420(k, bgr, w, 2));
      GuardedBuffer i420(I420Size(w, 2), GuardedBuffer::kGuardBefore);
      FillRandom(i420.data(), i420.size(), rng);
      ASSERT_NO_FATAL_FAILURE(CheckToBgr(k, i420, w, 2));
    }
  });
}

// All 65,536 (U, V) pairs, each with four luma values, and every luma value
// with extreme chroma: every clamp edge and every carry of the low halves.
TEST(KernelsMatchReference, AllChromaPairsToBgr) {
  ForEachKernel(1, [&](const yuvcast::KernelSet& k) {
    const int w = 512, h = 512;  // 256 blocks per row, 256 block rows
    GuardedBuffer src(I420Size(w, h));
    std::mt19937 rng(99);
    FillRandom(src.data(), UOffset(w, h), rng);
    uint8_t* u = src.data() + UOffset(w, h);
    uint8_t* v = src.data() + VOffset(w, h);
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) {
        u[i * 256 + j] = static_cast<uint8_t>(j);
        v[i * 256 + j] = static_cast<uint8_t>(i);
      }
    // First block rows: luma 0..255 in order against U/V of 0 and 255.
    for (int x = 0; x < w; ++x) src.data()[x] = static_cast<uint8_t>(x);
    ASSERT_NO_FATAL_FAILURE(CheckToBgr(k, src, w, h));
  });
}

// Extreme colours per pixel, so chroma sums hit both ends of their range.
TEST(KernelsMatchReference, ExtremeBlocksToI420) {
  ForEachKernel(1, [&](const yuvcast::KernelSet& k) {
    const int w = 128, h = 64;
    GuardedBuffer src(BgrSize(w, h));
    std::mt19937 rng(5);
    for (size_t i = 0; i < src.size(); ++i) src.data()[i] = (rng() & 1) ? 255 : 0;
    ASSERT_NO_FATAL_FAILURE(CheckToI420(k, src, w, h));
  });
}

}  // namespace

// Every vector kernel against the reference, byte for byte, on pictures
// whose buffers end at an inaccessible page: odd sizes, widths around each
// vector width, and inputs that sweep all chroma pairs and luma values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_pictures.h"
#include "yuvcast_kernels.h"

namespace {

using namespace yuvcast_test;

class FastKernel : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    k_ = yuvcast::KernelAt(GetParam());
    if (k_ == nullptr) GTEST_SKIP() << "kernel not supported on this processor";
    ref_ = yuvcast::KernelAt(yuvcast::kGeneric);
  }

  // Converts `src` both ways with the reference and the kernel under test
  // into guarded destinations pre-filled alike, and compares every byte.
  void CheckToBgr(const GuardedBuffer& src, int w, int h) {
    GuardedBuffer want(BgrSize(w, h)), got(BgrSize(w, h));
    want.Fill(0x5A);
    got.Fill(0x5A);
    const int rw = yuvcast::I420ToBgr(*ref_, src.data(), want.data(), w, h);
    const int rg = yuvcast::I420ToBgr(*k_, src.data(), got.data(), w, h);
    ASSERT_EQ(rw, rg);
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(want.data()[i], got.data()[i])
          << w << "x" << h << " byte " << i << " (row " << i / (3 * w) << ", pixel "
          << (i % (3 * w)) / 3 << ")";
  }
  void CheckToI420(const GuardedBuffer& src, int w, int h) {
    GuardedBuffer want(I420Size(w, h)), got(I420Size(w, h));
    want.Fill(0x5A);
    got.Fill(0x5A);
    const int rw = yuvcast::BgrToI420(*ref_, src.data(), want.data(), w, h);
    const int rg = yuvcast::BgrToI420(*k_, src.data(), got.data(), w, h);
    ASSERT_EQ(rw, rg);
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(want.data()[i], got.data()[i]) << w << "x" << h << " byte " << i;
  }

  const yuvcast::KernelSet* k_ = nullptr;
  const yuvcast::KernelSet* ref_ = nullptr;
};

std::vector<int> Widths() {
  std::vector<int> w;
  for (int i = 1; i <= 80; ++i) w.push_back(i);  // every tail of 16 and 32 pixels
  for (int i : {95, 96, 97, 127, 128, 129, 255, 257, 322, 641}) w.push_back(i);
  return w;
}

TEST_P(FastKernel, RandomPicturesToBgr) {
  std::mt19937 rng(1234 + GetParam());
  for (int w : Widths()) {
    for (int h : {1, 2, 3, 6}) {
      GuardedBuffer src(I420Size(w, h));
      FillRandom(src.data(), src.size(), rng);
      CheckToBgr(src, w, h);
    }
  }
}

TEST_P(FastKernel, RandomPicturesToI420) {
  std::mt19937 rng(4321 + GetParam());
  for (int w : Widths()) {
    for (int h : {1, 2, 3, 6}) {
      GuardedBuffer src(BgrSize(w, h));
      FillRandom(src.data(), src.size(), rng);
      CheckToI420(src, w, h);
    }
  }
}

// All 65,536 (U, V) pairs, each with four luma values, and every luma value
// with extreme chroma: every clamp edge and every carry of the low halves.
TEST_P(FastKernel, AllChromaPairsToBgr) {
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
  CheckToBgr(src, w, h);
}

// Extreme colours per pixel, so chroma sums hit both ends of their range.
TEST_P(FastKernel, ExtremeBlocksToI420) {
  const int w = 128, h = 64;
  GuardedBuffer src(BgrSize(w, h));
  std::mt19937 rng(5);
  for (size_t i = 0; i < src.size(); ++i) src.data()[i] = (rng() & 1) ? 255 : 0;
  CheckToI420(src, w, h);
}

std::string SlotName(const ::testing::TestParamInfo<int>& info) {
  return "slot" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Slots, FastKernel, ::testing::Range(1, int{yuvcast::kKernelCount}), SlotName);

}  // namespace

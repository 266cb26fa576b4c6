// The conversions' fixed points, layout and odd-size behaviour, checked on
// every kernel of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "yuvcast_kernels.h"

namespace {

using namespace yuvcast_test;

struct Bgr {
  uint8_t b, g, r;
};
struct Yuv {
  uint8_t y, u, v;
};

// BGR -> I420 of a flat picture: large enough for every vector width and
// a tail, so each kernel's fast path and the reference tail both run.
TEST(Conversion, FlatColoursToI420) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    struct Case {
      Bgr in;
      Yuv out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {16, 128, 128}},         // black
        {{255, 255, 255}, {235, 128, 128}},  // white
        {{0, 0, 255}, {82, 90, 240}},        // pure red
    };
    const int w = 70, h = 4;
    for (const Case& c : cases) {
      std::vector<uint8_t> bgr(BgrSize(w, h));
      for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = c.in.b;
        bgr[i + 1] = c.in.g;
        bgr[i + 2] = c.in.r;
      }
      std::vector<uint8_t> yuv(I420Size(w, h), 0xAA);
      ASSERT_EQ(0, yuvcast::BgrToI420(k, bgr.data(), yuv.data(), w, h));
      for (size_t i = 0; i < UOffset(w, h); ++i) ASSERT_EQ(c.out.y, yuv[i]) << i;
      for (size_t i = UOffset(w, h); i < VOffset(w, h); ++i) ASSERT_EQ(c.out.u, yuv[i]) << i;
      for (size_t i = VOffset(w, h); i < yuv.size(); ++i) ASSERT_EQ(c.out.v, yuv[i]) << i;
    }
  });
}

TEST(Conversion, FlatColoursToBgr) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    struct Case {
      Yuv in;
      Bgr out;
    };
    const Case cases[] = {
        {{16, 128, 128}, {0, 0, 0}},         // black
        {{235, 128, 128}, {255, 255, 255}},  // white
        {{82, 90, 240}, {0, 1, 255}},        // red comes back as R 255, G 1, B 0
        {{0, 0, 0}, {0, 136, 0}},            // clamping below and above
        {{255, 255, 255}, {255, 125, 255}},  // (B, G, R order)
    };
    const int w = 70, h = 4;
    for (const Case& c : cases) {
      std::vector<uint8_t> yuv(I420Size(w, h));
      std::memset(yuv.data(), c.in.y, UOffset(w, h));
      std::memset(yuv.data() + UOffset(w, h), c.in.u, VOffset(w, h) - UOffset(w, h));
      std::memset(yuv.data() + VOffset(w, h), c.in.v, yuv.size() - VOffset(w, h));
      std::vector<uint8_t> bgr(BgrSize(w, h), 0xAA);
      ASSERT_EQ(0, yuvcast::I420ToBgr(k, yuv.data(), bgr.data(), w, h));
      for (size_t i = 0; i < bgr.size(); i += 3) {
        ASSERT_EQ(c.out.b, bgr[i]) << i;
        ASSERT_EQ(c.out.g, bgr[i + 1]) << i;
        ASSERT_EQ(c.out.r, bgr[i + 2]) << i;
      }
    }
  });
}

// 2x2: the top pair of pixels lands in bytes 6..11 (bottom-up), the bottom
// pair in bytes 0..5; and BGR -> I420 reads the first row as the top.
TEST(Conversion, TwoByTwoLayout) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    // Grey levels: Y with U = V = 128 gives B = G = R.
    const uint8_t yuv[6] = {16, 235, 126, 180, 128, 128};
    uint8_t bgr[13];
    std::memset(bgr, 0xAA, sizeof bgr);
    ASSERT_EQ(0, yuvcast::I420ToBgr(k, yuv, bgr, 2, 2));
    const uint8_t want[13] = {128, 128, 128, 191, 191, 191,  // bottom row: Y 126, 180
                              0,   0,   0,   255, 255, 255,  // top row: Y 16, 235
                              0xAA};
    EXPECT_EQ(0, std::memcmp(want, bgr, sizeof want));

    uint8_t back[7];
    std::memset(back, 0xAA, sizeof back);
    ASSERT_EQ(0, yuvcast::BgrToI420(k, bgr, back, 2, 2));
    // Rows come back in buffer order: the bottom pixels first.
    const uint8_t want_back[7] = {126, 180, 16, 235, 128, 128, 0xAA};
    EXPECT_EQ(0, std::memcmp(want_back, back, sizeof want_back));
  });
}

// Odd widths and heights: the even part is converted exactly as the same
// picture cut to even sizes would be, the last column or row is left alone,
// and the result is -1.
TEST(Conversion, OddSizesConvertTheEvenPart) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 2}, {2, 3}, {35, 5}, {67, 4}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const int we = w & ~1, he = h & ~1;
      std::vector<uint8_t> yuv(I420Size(w, h));
      for (size_t i = 0; i < yuv.size(); ++i) yuv[i] = static_cast<uint8_t>(37 * i + 11);
      // The same picture cut to even sizes (the chroma planes are alike).
      std::vector<uint8_t> yuv_even(I420Size(we, he));
      for (int r = 0; r < he; ++r)
        std::copy_n(&yuv[r * static_cast<size_t>(w)], we, &yuv_even[r * static_cast<size_t>(we)]);
      const size_t chroma = static_cast<size_t>(w / 2) * (h / 2);
      std::copy_n(&yuv[UOffset(w, h)], chroma, &yuv_even[UOffset(we, he)]);
      std::copy_n(&yuv[VOffset(w, h)], chroma, &yuv_even[VOffset(we, he)]);

      std::vector<uint8_t> bgr(BgrSize(w, h), 0xAA), bgr_even(BgrSize(we, he));
      EXPECT_EQ(-1, yuvcast::I420ToBgr(k, yuv.data(), bgr.data(), w, h));
      ASSERT_EQ(0, yuvcast::I420ToBgr(k, yuv_even.data(), bgr_even.data(), we, he));
      for (int pr = 0; pr < h; ++pr) {
        for (int c = 0; c < w; ++c) {
          // Bottom-up: picture row pr is buffer row h - 1 - pr.
          const uint8_t* px = &bgr[3 * (static_cast<size_t>(h - 1 - pr) * w + c)];
          if (pr < he && c < we) {
            const uint8_t* want = &bgr_even[3 * (static_cast<size_t>(he - 1 - pr) * we + c)];
            ASSERT_EQ(0, std::memcmp(want, px, 3)) << "picture row " << pr << " col " << c;
          } else {
            ASSERT_TRUE(px[0] == 0xAA && px[1] == 0xAA && px[2] == 0xAA)
                << "picture row " << pr << " col " << c;
          }
        }
      }

      // And back: the top-down BGR of the odd picture against its even cut.
      std::vector<uint8_t> top_down(BgrSize(w, h)), top_down_even(BgrSize(we, he));
      for (size_t i = 0; i < top_down.size(); ++i) top_down[i] = static_cast<uint8_t>(29 * i + 3);
      for (int r = 0; r < he; ++r)
        std::copy_n(&top_down[3 * r * static_cast<size_t>(w)], 3 * we,
                    &top_down_even[3 * r * static_cast<size_t>(we)]);
      std::vector<uint8_t> out(I420Size(w, h), 0xAA), out_even(I420Size(we, he));
      EXPECT_EQ(-1, yuvcast::BgrToI420(k, top_down.data(), out.data(), w, h));
      ASSERT_EQ(0, yuvcast::BgrToI420(k, top_down_even.data(), out_even.data(), we, he));
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
          const uint8_t y = out[static_cast<size_t>(r) * w + c];
          if (r < he && c < we) {
            ASSERT_EQ(out_even[static_cast<size_t>(r) * we + c], y) << "row " << r << " col " << c;
          } else {
            ASSERT_EQ(0xAA, y) << "row " << r << " col " << c;
          }
        }
      EXPECT_EQ(0, std::memcmp(&out[UOffset(w, h)], &out_even[UOffset(we, he)], chroma));
      EXPECT_EQ(0, std::memcmp(&out[VOffset(w, h)], &out_even[VOffset(we, he)], chroma));
    }
  });
}

TEST(Conversion, WidthOne) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    std::vector<uint8_t> yuv(I420Size(1, 4), 100);
    std::vector<uint8_t> bgr(BgrSize(1, 4), 0xAA);
    EXPECT_EQ(-1, yuvcast::I420ToBgr(k, yuv.data(), bgr.data(), 1, 4));
    EXPECT_EQ(std::vector<uint8_t>(BgrSize(1, 4), 0xAA), bgr);  // nothing written

    std::vector<uint8_t> out(I420Size(1, 4), 0xAA);
    EXPECT_EQ(-1, yuvcast::BgrToI420(k, bgr.data(), out.data(), 1, 4));
    EXPECT_EQ(std::vector<uint8_t>(I420Size(1, 4), 0xAA), out);
    EXPECT_EQ(-1, yuvcast::BgrToI420(k, bgr.data(), out.data(), 4, 1));
    EXPECT_EQ(std::vector<uint8_t>(I420Size(1, 4), 0xAA), out);
  });
}

TEST(Conversion, BadArgumentsFailWithoutTouchingMemory) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    uint8_t src[64] = {}, dst[64];
    std::memset(dst, 0xAA, sizeof dst);
    struct Case {
      const uint8_t* src;
      uint8_t* dst;
      int w, h;
    };
    const Case cases[] = {
        {nullptr, dst, 2, 2},      {src, nullptr, 2, 2},       {src, dst, 0, 2},
        {src, dst, 2, 0},          {src, dst, -2, 2},          {src, dst, 2, -2},
        {src, dst, 65536, 65536},  // 3*W*H does not fit 32 bits
        {src, dst, 715827884, 2},  // 3*W alone does not
        {src, dst, 2, 1073741824}, {src, dst, -65536, -65536},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
      EXPECT_EQ(-1, yuvcast::I420ToBgr(k, c.src, c.dst, c.w, c.h));
      EXPECT_EQ(-1, yuvcast::BgrToI420(k, c.src, c.dst, c.w, c.h));
    }
    for (uint8_t b : dst) ASSERT_EQ(0xAA, b);
  });
}

TEST(Conversion, MirrorFlipsRowsInPlaceAndTwiceRestores) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    std::mt19937 rng(7);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1},
                                                               {1, 2},
                                                               {3, 3},
                                                               {5, 4},
                                                               {11, 2},
                                                               {21, 3},
                                                               {22, 2},
                                                               {1400, 3},
                                                               {1366, 6},
                                                               {17, 101}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      GuardedBuffer pic(BgrSize(w, h));
      FillRandom(pic.data(), pic.size(), rng);
      const std::vector<uint8_t> orig(pic.data(), pic.data() + pic.size());
      ASSERT_EQ(0, yuvcast::MirrorBgr(k, pic.data(), w, h));
      const size_t stride = 3 * static_cast<size_t>(w);
      for (int r = 0; r < h; ++r)
        ASSERT_EQ(0,
                  std::memcmp(pic.data() + r * stride, orig.data() + (h - 1 - r) * stride, stride))
            << "row " << r;
      ASSERT_EQ(0, yuvcast::MirrorBgr(k, pic.data(), w, h));
      EXPECT_EQ(0, std::memcmp(pic.data(), orig.data(), orig.size()));
    }
  });
}

TEST(Conversion, MirrorRejectsMissingPictureAndBadSizes) {
  ForEachKernel(0, [&](const yuvcast::KernelSet& k) {
    uint8_t pic[12];
    std::memset(pic, 0xAA, sizeof pic);
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, nullptr, 2, 2));
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, pic, 0, 2));
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, pic, 2, 0));
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, pic, -2, 2));
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, pic, 2, -2));
    EXPECT_EQ(-1, yuvcast::MirrorBgr(k, pic, 65536, 65536));
    for (uint8_t b : pic) ASSERT_EQ(0xAA, b);
  });
}

}  // namespace

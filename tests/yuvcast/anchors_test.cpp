// yuvcast against two independent converters, libyuv and swscale: both use
// BT.601 video range, so they must agree within their own rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>

#include "test_pictures.h"
#include "yuvcast.h"

namespace {

using namespace yuvcast_test;

// Returns the largest single deviation over n bytes, not an average, so one bad byte is enough to
// break a limit. Widening to int first keeps the difference signed: 3 against 5 gives -2, counted
// as 2. With n of 0 the result is 0.
int MaxDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  int m = 0;
  for (size_t i = 0; i < n; ++i) m = std::max(m, std::abs(int{a[i]} - int{b[i]}));
  return m;
}

// swscale's vector code reads and writes whole blocks past the end of a
// row, so its buffers get some slack.
constexpr size_t kSlack = 256;

// Owns one swscale context for a same-size conversion and frees it at scope end, also when an
// ASSERT leaves the test early. A failed creation leaves ctx null, which the tests check before
// scaling; sws_freeContext accepts null.
struct Sws {
  Sws(int w, int h, AVPixelFormat from, AVPixelFormat to) {
    ctx = sws_getContext(w, h, from, w, h, to, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr,
                         nullptr);
  }
  ~Sws() { sws_freeContext(ctx); }
  SwsContext* ctx;
};

// I420 pictures with random luma and random chroma that is the same for
// neighbouring blocks in pairs, so no anchor's chroma filter has a say.
std::vector<uint8_t> RandomI420(int w, int h, std::mt19937& rng) {
  std::vector<uint8_t> p(I420Size(w, h));
  FillRandom(p.data(), UOffset(w, h), rng);
  // The sizes in use are even, but their halves need not be: 158x98 has chroma planes of 79x49.
  // The last group in a row or column then holds one sample instead of two, and the bounds on di
  // and dj stop it from spilling into the next row or past the plane.
  const int cw = w / 2, ch = h / 2;
  for (size_t plane : {UOffset(w, h), VOffset(w, h)})
    for (int i = 0; i < ch; i += 2)
      for (int j = 0; j < cw; j += 2) {
        const uint8_t c = static_cast<uint8_t>(rng());
        for (int di = 0; di < 2 && i + di < ch; ++di)
          for (int dj = 0; dj < 2 && j + dj < cw; ++dj) p[plane + (i + di) * cw + j + dj] = c;
      }
  return p;
}

// BGR pictures made of 2x2 blocks of one colour each.
std::vector<uint8_t> BlockBgr(int w, int h, std::mt19937& rng) {
  // Width and height must be even, since the inner loops write whole 2x2 blocks without a bounds
  // check. With one colour per block, averaging its four pixels or picking any one of them yields
  // the same chroma.
  std::vector<uint8_t> p(BgrSize(w, h));
  for (int i = 0; i < h; i += 2)
    for (int j = 0; j < w; j += 2) {
      const uint8_t c[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                            static_cast<uint8_t>(rng())};
      for (int di = 0; di < 2; ++di)
        for (int dj = 0; dj < 2; ++dj)
          std::copy_n(c, 3, &p[3 * ((i + di) * static_cast<size_t>(w) + j + dj)]);
    }
  return p;
}

// All sizes are even, as BlockBgr requires and as the expected return value of 0 needs. 158x98 is
// not a multiple of 4 either way, so it leaves a remainder after vector-sized steps.
const std::pair<int, int> kSizes[] = {{64, 48}, {320, 240}, {158, 98}};

TEST(Anchors, I420ToBgrMatchesLibyuvBottomUp) {
  std::mt19937 rng(11);
  for (const auto& [w, h] : kSizes) {
    const std::vector<uint8_t> src = RandomI420(w, h, rng);
    std::vector<uint8_t> ours(BgrSize(w, h)), theirs(BgrSize(w, h));
    ASSERT_EQ(0, i420_rgb24(src.data(), ours.data(), w, h));
    // A negative height makes libyuv write the rows bottom-up as well.
    ASSERT_EQ(0,
              libyuv::I420ToRGB24(src.data(), w, src.data() + UOffset(w, h), w / 2,
                                  src.data() + VOffset(w, h), w / 2, theirs.data(), 3 * w, w, -h));
    // Both pictures are bottom-up and tightly packed in B, G, R order, so they compare byte by
    // byte without a flip.
    EXPECT_LE(MaxDiff(ours.data(), theirs.data(), ours.size()), 3) << w << "x" << h;
  }
}

TEST(Anchors, I420ToBgrMatchesSwscaleBottomUp) {
  std::mt19937 rng(12);
  for (const auto& [w, h] : kSizes) {
    std::vector<uint8_t> src = RandomI420(w, h, rng);
    std::vector<uint8_t> ours(BgrSize(w, h)), theirs(BgrSize(w, h));
    ASSERT_EQ(0, i420_rgb24(src.data(), ours.data(), w, h));
    // Growing the vector may move its storage, so the plane pointers below are taken only
    // afterwards. The plane offsets stay valid because the slack goes at the end.
    src.resize(src.size() + kSlack);
    Sws sws(w, h, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24);
    ASSERT_NE(nullptr, sws.ctx);
    const uint8_t* in[4] = {src.data(), src.data() + UOffset(w, h), src.data() + VOffset(w, h),
                            nullptr};
    const int in_stride[4] = {w, w / 2, w / 2, 0};
    // Padded rows for swscale; starting at the last row with a negative
    // stride makes the picture bottom-up.
    const int pitch = (3 * w + 63) / 64 * 64 + 64;
    // Width 158 has 474 bytes of pixels and a pitch of 537 / 64 * 64 + 64 = 576. The extra row
    // gives room behind row h - 1, which swscale fills first.
    std::vector<uint8_t> padded(static_cast<size_t>(pitch) * (h + 1));
    uint8_t* out[4] = {padded.data() + static_cast<size_t>(pitch) * (h - 1), nullptr, nullptr,
                       nullptr};
    const int out_stride[4] = {-pitch, 0, 0, 0};
    ASSERT_EQ(h, sws_scale(sws.ctx, in, in_stride, 0, h, out, out_stride));
    // Drops the padding to get the tight layout of ours. BgrSize(w, r) is the size of r full rows,
    // hence the offset of row r: 948 for w = 158 and r = 2.
    for (int r = 0; r < h; ++r)
      std::copy_n(padded.data() + static_cast<size_t>(pitch) * r, 3 * w,
                  theirs.data() + BgrSize(w, r));
    EXPECT_LE(MaxDiff(ours.data(), theirs.data(), ours.size()), 3) << w << "x" << h;
  }
}

// In this direction neither side flips: the first buffer row is the first luma row for both, so
// the height passed to libyuv stays positive.
TEST(Anchors, BgrToI420MatchesLibyuv) {
  std::mt19937 rng(13);
  for (const auto& [w, h] : kSizes) {
    const std::vector<uint8_t> src = BlockBgr(w, h, rng);
    std::vector<uint8_t> ours(I420Size(w, h)), theirs(I420Size(w, h));
    ASSERT_EQ(0, rgb24_i420(src.data(), ours.data(), w, h));
    ASSERT_EQ(
        0, libyuv::RGB24ToI420(src.data(), 3 * w, theirs.data(), w, theirs.data() + UOffset(w, h),
                               w / 2, theirs.data() + VOffset(w, h), w / 2, w, h));
    EXPECT_LE(MaxDiff(ours.data(), theirs.data(), UOffset(w, h)), 1) << "Y " << w << "x" << h;
    // U and V lie back to back up to the end of the buffer, so one call covers both planes.
    EXPECT_LE(MaxDiff(ours.data() + UOffset(w, h), theirs.data() + UOffset(w, h),
                      ours.size() - UOffset(w, h)),
              1)
        << "UV " << w << "x" << h;
  }
}

TEST(Anchors, BgrToI420MatchesSwscale) {
  std::mt19937 rng(14);
  for (const auto& [w, h] : kSizes) {
    std::vector<uint8_t> src = BlockBgr(w, h, rng);
    // Only theirs carries slack; the comparisons below take their lengths from ours, so the extra
    // bytes are never looked at.
    std::vector<uint8_t> ours(I420Size(w, h)), theirs(I420Size(w, h) + kSlack);
    ASSERT_EQ(0, rgb24_i420(src.data(), ours.data(), w, h));
    src.resize(src.size() + kSlack);
    Sws sws(w, h, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P);
    ASSERT_NE(nullptr, sws.ctx);
    const uint8_t* in[4] = {src.data(), nullptr, nullptr, nullptr};
    const int in_stride[4] = {3 * w, 0, 0, 0};
    uint8_t* out[4] = {theirs.data(), theirs.data() + UOffset(w, h), theirs.data() + VOffset(w, h),
                       nullptr};
    const int out_stride[4] = {w, w / 2, w / 2, 0};
    ASSERT_EQ(h, sws_scale(sws.ctx, in, in_stride, 0, h, out, out_stride));
    EXPECT_LE(MaxDiff(ours.data(), theirs.data(), UOffset(w, h)), 1) << "Y " << w << "x" << h;
    EXPECT_LE(MaxDiff(ours.data() + UOffset(w, h), theirs.data() + UOffset(w, h),
                      ours.size() - UOffset(w, h)),
              1)
        << "UV " << w << "x" << h;
  }
}

}  // namespace

// Vector drawing with a memo: a call whose inputs repeat blends the pixels it
// kept, and must leave every destination exactly as a call without a memo
// would; a change of any input, or of the clip, draws anew.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "vector32.h"

using namespace plat;

namespace {

Bitmap32 Noise(int w, int h, unsigned seed) {
  Bitmap32 b;
  EXPECT_TRUE(b.Resize(w, h));
  std::mt19937 rng(seed);
  for (auto& p : b.Pixels) p = (rng() % 3 ? 0xff000000u : (rng() & 0xff000000u)) | (rng() & 0xffffffu);
  return b;
}

PolygonF Star(double cx, double cy) {
  PolygonF p;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 12 : 30, a = i * 0.6283185307179586;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

struct Call {
  std::string name;
  std::function<void(Bitmap32&, const Rect&, const PolygonF&, std::uint32_t, VectorMemo*)> draw;
};

const Call kCalls[] = {
    {"solid fill",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       FillPolygon(d, c, p, {VectorPaint::Kind::Solid, col, 0, 0, nullptr}, m);
     }},
    {"linear fill",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       FillPolygon(d, c, p, {VectorPaint::Kind::Linear, col, 0x80ffffffu, 30, nullptr}, m);
     }},
    {"radial fill",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       FillPolygon(d, c, p, {VectorPaint::Kind::Radial, col, 0xff000000u, 0, nullptr}, m);
     }},
    {"mitred outline",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       StrokePolygon(d, c, p, 3, LineJoin::Miter, {VectorPaint::Kind::Solid, col, 0, 0, nullptr}, m);
     }},
    {"rounded outline",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       StrokePolygon(d, c, p, 2.5, LineJoin::Round, {VectorPaint::Kind::Linear, col, 0xff00ff00u, 90, nullptr}, m);
     }},
    {"hard shadow",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       ShadowPolygon(d, c, p, 4, 3, 0, col, m);
     }},
    {"soft shadow",
     [](Bitmap32& d, const Rect& c, const PolygonF& p, std::uint32_t col, VectorMemo* m) {
       ShadowPolygon(d, c, p, -3, 5, 4, col, m);
     }},
};

// Draws with the memo and without it on two copies of dst; they must agree.
void ExpectSameAsFresh(const Call& call, const Bitmap32& dst, const Rect& clip, const PolygonF& pts,
                       std::uint32_t color, VectorMemo& memo, const std::string& step) {
  Bitmap32 withMemo = dst, fresh = dst;
  call.draw(withMemo, clip, pts, color, &memo);
  call.draw(fresh, clip, pts, color, nullptr);
  EXPECT_TRUE(withMemo.Pixels == fresh.Pixels) << call.name << ": " << step;
  EXPECT_FALSE(withMemo.Pixels == dst.Pixels) << call.name << ": " << step << " drew nothing";
}

}  // namespace

TEST(VectorMemoTest, RepeatedAndChangedCallsDrawAsCallsWithoutAMemo) {
  const Rect whole{0, 0, 100, 80};
  for (const Call& call : kCalls) {
    VectorMemo memo;
    const PolygonF star = Star(50, 40);
    ExpectSameAsFresh(call, Noise(100, 80, 1), whole, star, 0xc0204080u, memo, "first");
    ASSERT_TRUE(memo.Holds()) << call.name;
    // Kept pixels blend onto whatever the destination holds now.
    ExpectSameAsFresh(call, Noise(100, 80, 2), whole, star, 0xc0204080u, memo, "again on other pixels");
    ExpectSameAsFresh(call, Noise(100, 80, 2), whole, Star(51, 40), 0xc0204080u, memo, "moved a pixel");
    ExpectSameAsFresh(call, Noise(100, 80, 3), whole, Star(51, 40), 0xff2040ffu, memo, "new colour");
    ExpectSameAsFresh(call, Noise(100, 80, 3), {45, 35, 100, 80}, Star(51, 40), 0xff2040ffu, memo, "smaller clip");
    ExpectSameAsFresh(call, Noise(100, 80, 4), whole, Star(51, 40), 0xff2040ffu, memo, "whole clip again");
  }
}

// A picture as paint may change its pixels under the same pointer: such
// calls keep nothing and always show the picture's present pixels.
TEST(VectorMemoTest, PicturePaintIsNeverKept) {
  Bitmap32 tile = Noise(8, 8, 5);
  VectorMemo memo;
  const PolygonF star = Star(50, 40);
  const VectorPaint paint{VectorPaint::Kind::Texture, 0, 0, 0, &tile};
  for (int round = 0; round < 2; ++round) {
    Bitmap32 withMemo = Noise(100, 80, 6), fresh = withMemo;
    FillPolygon(withMemo, {0, 0, 100, 80}, star, paint, &memo);
    FillPolygon(fresh, {0, 0, 100, 80}, star, paint);
    EXPECT_TRUE(withMemo.Pixels == fresh.Pixels) << round;
    EXPECT_FALSE(memo.Holds());
    for (auto& p : tile.Pixels) p ^= 0x00ffffffu;
  }
}

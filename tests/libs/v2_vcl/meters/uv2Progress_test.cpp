// Progress bars, sprites, the track bar, the level meter and the video
// display on a headless manager: which columns and rows of the fixture
// pictures land where, the sprite's frames on the virtual clock, thumb
// drags with injected mouse input, the video's centre crop, and frames
// drawn from a worker thread while the GUI thread repaints.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "lsan_fonts.h"
#include "uv2Paint.h"
#include "uv2Progress.h"
#include "uv2Video.h"
#include "v2_ctl_fixture.h"

using v2ctl::FrameColor;

namespace {

// Paints meters and video frames onto a surface that is white where nothing draws, and reads the
// pixels back to learn what a control showed. Skins are pictures written by each test with a
// colour per band or frame, so a pixel's colour tells which part of the picture it came from.
// State is set first, then Paint runs, then pixels are read. Sprites also need the virtual clock
// advanced and the manager's timer run before the paint. Video frames go in through DrawFrame, in
// the last test from a second thread.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class V2MeterTest : public v2ctl::Fixture {
 protected:
  // Counts the pixels of colour c from x0 to the right in row y, and stops at the first other
  // colour or at x 400. It gives 0 when the first pixel already differs, and reads the last paint.
  int RunLength(int x0, int y, std::uint32_t c) {
    int n = 0;
    while (x0 + n < 400 && Pixel(x0 + n, y) == c) ++n;
    return n;
  }
};

TEST_F(V2MeterTest, ProgressFillsPartsOfItsPicture) {
  // column x of the picture in FrameColor(x / 10)
  v2ctl::WritePicture("ph.png", 200, 10, [](int x, int) { return FrameColor(x / 10); });
  auto* p = Make<Tv2ProgressH>({0, 0, 200, 10});
  p->SetSkinFileName(u"ph.png");
  struct Case {
    int pos, filled;
  };
  // The bar is 200 wide for positions 0 to 100, so 33 fills 66 columns. 150 counts as 100 and -20
  // as 0. Going from full back to empty also shows that the old fill is gone after a repaint.
  for (const Case c : {Case{33, 66}, Case{0, 0}, Case{100, 200}, Case{150, 200}, Case{-20, 0}}) {
    p->SetPostion(c.pos);
    Paint();
    // Each column is compared with its own colour in the picture, which tells cutting from
    // squeezing: at 66 filled, column 65 must show band 6, where a squeezed picture would show one
    // of its last bands.
    int filled = 0;
    while (filled < 200 && Pixel(filled, 5) == FrameColor(filled / 10)) ++filled;
    EXPECT_EQ(filled, c.filled) << "Postion " << c.pos;
    EXPECT_EQ(Pixel(c.filled, 5), c.filled < 200 ? kWhite : kWhite);
  }
  v2ctl::WritePicture("pv.png", 10, 100, [](int, int y) { return FrameColor(y / 10); });
  auto* v = Make<Tv2ProgressV>({300, 0, 310, 100});
  v->SetSkinFileName(u"pv.png");
  // The vertical bar fills from the bottom: half of 100 rows leaves y 0 to 49 white, and y 50
  // shows band 50 / 10 = 5 of the picture.
  v->SetPostion(50);
  Paint();
  EXPECT_EQ(Pixel(305, 49), kWhite);
  EXPECT_EQ(Pixel(305, 50), FrameColor(5)) << "the lower half, in place";
  EXPECT_EQ(Pixel(305, 99), FrameColor(9));
}

TEST_F(V2MeterTest, SpritePlaysOnceOrLoops) {
  v2ctl::WriteStrip("sp.png", 4, 1, 16, 16);
  auto* s = Make<Tv2Sprite>({0, 0, 1, 1});
  s->SetSkinFileName(u"sp.png");
  // The 1 by 1 rectangle given at creation has taken the size of one frame, a quarter of the
  // 64-pixel strip.
  EXPECT_EQ(s->DispRect(), (plat::Rect{0, 0, 16, 16}));
  s->SetInterver(100);
  s->SetIsPlaying(true);
  std::vector<int> shown;
  // Steps of 50 ms are finer than the 100 ms interval, so no frame is skipped between two paints.
  // Forty steps, or 2000 ms, bound the loop if the sprite never stops.
  for (int i = 0; i < 40 && shown.size() < 5; ++i) {
    plat::AdvanceVirtualClock(50);
    mng->DoTimer();
    Paint();
    // Stays -1 when the pixel matches no frame, which would then appear in the list and fail the
    // comparison.
    int f = -1;
    for (int k = 0; k < 4; ++k)
      if (Pixel(8, 8) == FrameColor(k)) f = k;
    // Records changes only. The list begins with 1, so the first timer call already steps past
    // frame 0, and the closing 0 is the return to the start.
    if (shown.empty() || shown.back() != f) shown.push_back(f);
    // Tested after the frame is recorded, because the step back to frame 0 is also the one that
    // ends the play.
    if (!s->IsPlaying()) break;
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_FALSE(s->IsPlaying());
  s->SetIsLoop(true);
  s->SetIsPlaying(true);
  std::vector<int> idx;
  for (int i = 0; i < 6; ++i) {
    // Steps directly, without clock or timer. Six steps over four frames go once round the end, 3
    // to 0, and with looping on they carry on from there.
    s->StepFrame();
    idx.push_back(s->PlayIndex());
  }
  EXPECT_EQ(idx, (std::vector<int>{1, 2, 3, 0, 1, 2}));
  EXPECT_THROW(s->SetCount(0), Ev2Error) << "no division by zero";
  // The refused count must leave the old one in force.
  EXPECT_EQ(s->Count(), 4);
  auto* sv = Make<Tv2SpriteV>({100, 0, 1, 1});
  v2ctl::WriteStrip("spv.png", 1, 3, 10, 6);
  // The strip is 18 high, and three frames make each 6 high, which the display rectangle below
  // relies on.
  sv->SetCount(3);
  sv->SetSkinFileName(u"spv.png");
  EXPECT_EQ(sv->DispRect(), (plat::Rect{100, 0, 110, 6}));
}

TEST_F(V2MeterTest, TrackBarDragWithTheMouse) {
  v2ctl::WritePicture("tb0.png", 120, 20, [](int, int) { return FrameColor(0); });
  v2ctl::WritePicture("tb1.png", 120, 20, [](int, int) { return FrameColor(1); });
  v2ctl::WritePicture("tbd.png", 20, 20, [](int, int) { return FrameColor(2); });
  auto* t = Make<Tv2TrackBar>({10, 10, 130, 30});
  t->SetSkinBackFile(u"tb0.png");
  t->SetSkinOverFile(u"tb1.png");
  t->SetSkinDragFile(u"tbd.png");
  t->SetPostion(50);
  // The bar is 120 wide and the thumb 20, so the thumb travels 100 pixels and one position is one
  // pixel: 10 + 50 = 60.
  EXPECT_EQ(t->ThumbLeft(), 60);
  int changes = 0;
  // Hooked after the position is set, so the count holds only what the mouse causes.
  t->OnChange = [&](TPersistent*) { ++changes; };
  Paint();
  // The three runs cover the bar from x 10 to 129: 50 of the over picture, 20 of thumb and 50 of
  // the back picture.
  EXPECT_EQ(RunLength(10, 15, FrameColor(1)), 50);
  EXPECT_EQ(RunLength(60, 15, FrameColor(2)), 20);
  EXPECT_EQ(RunLength(80, 15, FrameColor(0)), 50);
  Down(65, 15);
  Move(110, 15);
  // The thumb's left edge goes to the pointer, wherever it was grabbed: pressed 5 pixels in and
  // moved to 110, it sits at 110 and not 105. That is 110 - 10 = 100 as a position.
  EXPECT_EQ(t->Postion(), 100);
  EXPECT_EQ(t->ThumbLeft(), 110);
  Move(115, 15);
  EXPECT_EQ(t->ThumbLeft(), 110) << "beyond the end the thumb stays";
  Up(115, 15);
  Move(20, 15);
  EXPECT_EQ(t->ThumbLeft(), 110) << "the drag ended";
  EXPECT_EQ(changes, 2) << "the hit bar hears the move twice: once for IsHitTest2, once as the hit";
  Down(115, 15);
  Move(30, 15);
  Up(30, 15);
  // The pointer at 30 puts the thumb's left edge 20 pixels from the bar's.
  EXPECT_EQ(t->Postion(), 20);
  Paint();
  EXPECT_EQ(RunLength(10, 15, FrameColor(1)), 20);
  // moved by its layout, the thumb goes along
  t->SetLeft(110);
  // New left 110 plus the 20 pixels of position 20.
  EXPECT_EQ(t->ThumbLeft(), 130);
}

TEST_F(V2MeterTest, TrackBarNotWiderThanItsThumbIgnoresDrags) {
  v2ctl::WritePicture("tbd2.png", 20, 20, [](int, int) { return FrameColor(2); });
  // Bar and thumb are both 20 wide, which leaves 0 pixels of travel, so no pointer place can stand
  // for a position and the old one has to survive the drag.
  auto* t = Make<Tv2TrackBar>({10, 10, 30, 30});
  t->SetSkinDragFile(u"tbd2.png");
  t->SetPostion(50);
  Down(15, 15);
  Move(12, 15);
  Move(10, 15);
  Up(10, 15);
  EXPECT_EQ(t->Postion(), 50);
  // Now the bar is narrower than the thumb and the travel would be 10 - 20 = -10. The press below
  // asks for the thumb's place instead of assuming it, to be sure of hitting the thumb.
  t->SetWidth(10);
  t->SetPostion(50);
  Down(t->ThumbLeft() + 1, 15);
  Move(10, 15);
  EXPECT_EQ(t->Postion(), 50);
}

TEST_F(V2MeterTest, VolumeMeterShowsItsLevel) {
  // The left 60 columns are the unlit look and the right 60 the lit one, so the meter is half as
  // wide as its picture.
  v2ctl::WritePicture("vol60.png", 120, 8, [](int x, int) { return x < 60 ? FrameColor(0) : FrameColor(1); });
  auto* v = Make<Tv2vol>({0, 0, 60, 1});
  v->SetSkinFileName(u"vol60.png");
  EXPECT_EQ(v->Height(), 8);
  // 4000 lights 30 of 60 pixels, which puts full scale at 8000. 20000 stays at 60 and -100 at 0.
  for (const auto& [vol, px] : std::vector<std::pair<int, int>>{{4000, 30}, {20000, 60}, {8000, 60}, {0, 0}, {-100, 0}}) {
    v->SetVol(vol);
    Paint();
    EXPECT_EQ(RunLength(0, 4, FrameColor(1)), px) << vol;
    // At full level the pixel read is the first one right of the meter, where the surface is
    // white.
    EXPECT_EQ(Pixel(px, 4), px < 60 ? FrameColor(0) : kWhite) << vol;
  }
}

// ---- video --------------------------------------------------------------------------------

std::vector<Byte> SolidBgr(int w, int h, std::uint32_t rgb, int pitch = 0) {
  // A pitch of 0 means rows without padding. Any other pitch must be at least w * 3, or the pixels
  // of one row would run into the next.
  if (pitch == 0) pitch = w * 3;
  // The filler 0xEE stays in the padding, so padding read as pixels would show as a grey found in
  // no test colour.
  std::vector<Byte> v(std::size_t(pitch) * std::size_t(h), 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = v.data() + std::size_t(y) * std::size_t(pitch) + std::size_t(x) * 3;
      // Bytes go in as blue, green, red, while rgb has red in its high byte.
      p[0] = Byte(rgb), p[1] = Byte(rgb >> 8), p[2] = Byte(rgb >> 16);
    }
  return v;
}

class V2VideoTest : public v2ctl::Fixture {};

TEST_F(V2VideoTest, NativeFramesAsTheyAreOthersScaledAndCropped) {
  v2ctl::WritePicture("vback.png", 8, 8, [](int, int) { return 0xFF102030u; });
  auto* v = Make<Tv2Video>({0, 0, 320, 240});
  v->SetSkinFileName(u"vback.png");
  ASSERT_TRUE(v->HasInited());
  Paint();
  EXPECT_EQ(Pixel(100, 100), 0xFF102030u) << "the placeholder, stretched";
  // left half red, right half blue, with padded rows
  std::vector<Byte> f(std::size_t(320 * 3 + 4) * 240);
  // Rows are 964 bytes apart for 960 bytes of pixels. A reader that ignored the pitch would slip
  // by 4 bytes per row and bend the border at x 160.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Byte* p = f.data() + std::size_t(y) * (320 * 3 + 4) + std::size_t(x) * 3;
      const std::uint32_t c = x < 160 ? 0xC00000u : 0x0000C0u;
      p[0] = Byte(c), p[1] = Byte(c >> 8), p[2] = Byte(c >> 16);
    }
  ASSERT_TRUE(v->DrawFrame({f.data(), 320, 240, 320 * 3 + 4}, 320, 240));
  Paint();
  EXPECT_EQ(Pixel(0, 0), 0xFFC00000u);
  EXPECT_EQ(Pixel(159, 239), 0xFFC00000u);
  EXPECT_EQ(Pixel(160, 0), 0xFF0000C0u);
  // 640 wide: scaled to 640 x 480, its centre 320 x 240 shown
  ASSERT_TRUE(v->DrawFrame({f.data(), 320, 240, 320 * 3 + 4}, 640, 480));
  // The bitmap keeps the whole scaled picture, and the crop happens in the paint. It skips (640 -
  // 320) / 2 = 160 columns, so the colour border at 320 lands on screen x 160. The pixels read at
  // 150 and 170 keep clear of columns blended by the scaling.
  EXPECT_EQ(v->Bitmap().Width, 640);
  EXPECT_EQ(v->Bitmap().Height, 480);
  Paint();
  EXPECT_EQ(Pixel(0, 0), 0xFFC00000u);
  EXPECT_EQ(Pixel(150, 120), 0xFFC00000u);
  EXPECT_EQ(Pixel(170, 120), 0xFF0000C0u);
  EXPECT_EQ(Pixel(319, 239), 0xFF0000C0u);
}

TEST_F(V2VideoTest, SmallerFrameIsCentredAndBadFramesAreDropped) {
  v2ctl::WritePicture("vback2.png", 4, 4, [](int, int) { return 0xFF000000u; });
  auto* v = Make<Tv2Video>({0, 0, 320, 240});
  v->SetSkinFileName(u"vback2.png");
  const auto small = SolidBgr(100, 50, 0x00FF00);
  // A width of 320 shows the frame at its own size, here 100 by 50, and a height of 0 is then
  // accepted. With a width of 640 the same height gets the frame dropped.
  ASSERT_TRUE(v->DrawFrame({small.data(), 100, 50, 300}, 320, 0));
  Paint();
  // Centring gives left (320 - 100) / 2 = 110 and top (240 - 50) / 2 = 95, so the frame covers x
  // 110 to 209 and y 95 to 144.
  EXPECT_EQ(Pixel(110, 95), 0xFF00FF00u);
  EXPECT_EQ(Pixel(209, 144), 0xFF00FF00u);
  EXPECT_EQ(Pixel(109, 95), kWhite) << "outside the frame the surface stays";
  EXPECT_EQ(Pixel(210, 95), kWhite);
  EXPECT_EQ(Pixel(110, 94), kWhite);
  struct Bad {
    Tv2Frame24 f;
    int w, h;
  };
  // In order: no data, a pitch of 200 below the 300 bytes a row needs, no width, no target height,
  // a negative target width, and a target too large to draw.
  const Bad bad[] = {{{nullptr, 10, 10, 30}, 640, 480},       {{small.data(), 100, 50, 200}, 640, 480},
                     {{small.data(), 0, 50, 300}, 640, 480},  {{small.data(), 100, 50, 300}, 640, 0},
                     {{small.data(), 100, 50, 300}, -1, 480}, {{small.data(), 100, 50, 300}, 100000, 100000}};
  for (const Bad& b : bad) EXPECT_FALSE(v->DrawFrame(b.f, b.w, b.h));
  // Each refused frame counts once, and the good one before them does not count.
  EXPECT_EQ(v->DroppedFrames(), int(std::size(bad)));
  EXPECT_TRUE(Messages().empty()) << "never a message box";
  Paint();
  EXPECT_EQ(Pixel(110, 95), 0xFF00FF00u) << "the last good frame stays";
}

// The picture a frame is drawn into is reused from the frame before:
// whatever size and colour came before, a frame shows whole, at its own
// size, and a scaled frame keeps the left and right halves apart.
TEST_F(V2VideoTest, EachFrameIsWholeWhateverCameBefore) {
  auto* v = Make<Tv2Video>({0, 0, 244, 183});
  struct Case {
    int objW, objH;  // what DrawFrame is asked for
    std::uint32_t rgb;
    int w, h;  // the frame shown
  };
  // The order matters: large to small, the same size with another colour, then larger and smaller
  // again, so leftovers in size or colour would show in a later case.
  const Case cases[] = {{640, 480, 0xFF0000, 640, 480}, {244, 183, 0x0000FF, 244, 183},
                        {244, 183, 0x00FF00, 244, 183}, {320, 0, 0xFF0000, 320, 240},
                        {244, 183, 0x0000FF, 244, 183}, {100, 75, 0x808080, 100, 75}};
  for (const Case& c : cases) {
    const auto f = SolidBgr(320, 240, c.rgb);
    ASSERT_TRUE(v->DrawFrame({f.data(), 320, 240, 960}, c.objW, c.objH));
    const plat::TBitmap32 b = v->Bitmap();
    ASSERT_EQ(b.Width, c.w);
    ASSERT_EQ(b.Height, c.h);
    // Checks the whole bitmap, not samples, since a leftover could be a single row or column at an
    // edge.
    for (int y = 0; y < b.Height; ++y)
      for (int x = 0; x < b.Width; ++x)
        ASSERT_EQ(b.Pixels[std::size_t(y) * b.Width + x], 0xFF000000u | c.rgb) << x << "," << y;
  }
  // Left half one colour, right half another, scaled down: each side keeps
  // its colour but for the blended column between them.
  std::vector<Byte> split(320 * 240 * 3);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Byte* p = &split[std::size_t(y) * 960 + std::size_t(x) * 3];
      p[0] = x < 160 ? 0x00 : 0xFF, p[1] = 0, p[2] = x < 160 ? 0xFF : 0x00;
    }
  ASSERT_TRUE(v->DrawFrame({split.data(), 320, 240, 960}, 244, 183));
  const plat::TBitmap32 b = v->Bitmap();
  // The border at 160 scales to 160 * 244 / 320 = 122. Columns 120 and 124 lie two away on either
  // side, outside the blend.
  for (int y = 0; y < 183; y += 13) {
    EXPECT_EQ(b.Pixels[std::size_t(y) * 244 + 0], 0xFFFF0000u);
    EXPECT_EQ(b.Pixels[std::size_t(y) * 244 + 120], 0xFFFF0000u);
    EXPECT_EQ(b.Pixels[std::size_t(y) * 244 + 124], 0xFF0000FFu);
    EXPECT_EQ(b.Pixels[std::size_t(y) * 244 + 243], 0xFF0000FFu);
  }
}

TEST_F(V2VideoTest, WorkerFramesNeverPaintHalfCopied) {
  v2ctl::WritePicture("vback3.png", 4, 4, [](int, int) { return 0xFF000000u; });
  auto* v = Make<Tv2Video>({10, 10, 330, 250});
  v->SetSkinFileName(u"vback3.png");
  // Both buffers are declared before the worker and outlive it through the join, as the thread
  // reads them by reference.
  const auto a = SolidBgr(320, 240, 0xFF0000), b = SolidBgr(320, 240, 0x0000FF);
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::thread worker([&] {
    // The colour alternates every frame and every third frame is asked for at 640, so both colours
    // come in both sizes.
    for (int i = 0; !stop.load(); ++i) {
      const auto& f = i % 2 ? a : b;
      v->DrawFrame({f.data(), 320, 240, 960}, i % 3 ? 320 : 640, 480);
      drawn.fetch_add(1);
    }
  });
  // Paints begin once a frame is there, so every paint shows one of the two
  // frames, whole; they go on until both were seen (at most 30 s).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (drawn.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(drawn.load(), 0) << "the worker drew no frame";
  const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
  std::set<std::uint32_t> colours;
  // Goes on until there were 60 paints, 20 frames and both colours. The deadline at the end of the
  // body stops it on a slow machine.
  for (int round = 0; round < 60 || drawn.load() < 20 || colours.size() < 2; ++round) {
    Paint();
    const std::uint32_t c = Pixel(10, 10);
    ASSERT_TRUE(c == red || c == blue) << "round " << round << ": " << std::hex << c;
    colours.insert(c);
    // One corner pixel names the frame and the samples must all agree with it. Paint and frame
    // copy overlap in time, so a second colour here would mean that a paint saw a frame partly
    // copied.
    for (int y = 10; y < 250; y += 7)
      for (int x = 10; x < 330; x += 5) ASSERT_EQ(Pixel(x, y), c) << "round " << round << " at " << x << "," << y;
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  stop = true;
  // The worker has ended before the counters are read, so no frame can arrive between the two
  // checks below.
  worker.join();
  EXPECT_EQ(colours, (std::set<std::uint32_t>{red, blue}));
  EXPECT_EQ(v->DroppedFrames(), 0);
}

}  // namespace

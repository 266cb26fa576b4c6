// The flower effect on the virtual clock with a headless window: reading
// flower.xml, the timeline with a scripted Random, when frames are made,
// what the frames show (dumped as PNGs), and effects that are broken.
#include "uG2Flower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gfx.h"
#include "log.h"
#include "text.h"
#include "window_impl.h"
#include "zq_test_util.h"
#include "../support/lsan_fonts.h"  // labels are laid out with pango

using namespace zqtest;
using plat::U;

namespace {

// Pixels are 32-bit values with alpha in the top byte, so an exact match with one of these colours
// also demands full opacity.
constexpr std::uint32_t kFlower105 = 0xFFDC143Cu;  // the fixture's crimson disc
constexpr std::uint32_t kBack2 = 0xFFFFD700u;      // opaque gold
constexpr std::uint32_t kOrange = 0xFFFF8000u;

// Adds to the virtual clock a log capture and a scripted Random that live longer than any effect a
// test body makes, so an effect may keep calling into them until it is destroyed.
class Flower : public VirtualTime {
 protected:
  // Without an argument the effect draws from the fixture's own `random`. Its function holds the
  // address of that object, so a test sets the script by assigning to `random` before Play, and
  // reads the requested ranges back from `random.asked`.
  std::unique_ptr<TG2Flower> Make(TG2Flower::TRandom r = {}) {
    return std::make_unique<TG2Flower>(AppPath(), r ? std::move(r) : random.Fn());
  }
  // Gift 5 to "小明" from "Alice": 朵 玫瑰.
  static bool PlayGift5(TG2Flower& f, const std::string& count) {
    return f.Play(5, EffectPath(count), u"Alice", U("小明"), U("朵"), U("玫瑰"));
  }
  // Log lines that contain `part`.
  std::size_t Logged(const std::string& part) const {
    // Counts lines, not occurrences: a line that holds the part twice adds one.
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  // Indices come out in ascending order, which lets a caller compare them directly with the
  // contents of a std::set.
  std::vector<int> VisibleFlowers(TG2Flower& f) {
    std::vector<int> v;
    for (int i = 0; i < f.FlowerCount(); ++i)
      if (f.Flower(i)->Visible) v.push_back(i);
    return v;
  }

  // `log` is a reference into `captured`, so `captured` has to be declared before it.
  ScriptedRandom random;
  LogCapture captured;
  std::vector<std::string>& log = captured.lines;
};

// Scatter draws for n flowers: flower i goes right by 100 + i and up by
// 50 + i.
std::deque<Integer> Scatter(int n) {
  // Four draws per flower: a direction and a distance across, then the same for the height.
  // Direction 1 adds the distance and 0 subtracts it, so flower 3 draws 1, 103, 0, 53 and starts
  // at xLeft + 103, xTop - 53.
  std::deque<Integer> s;
  for (int i = 0; i < n; ++i) s.insert(s.end(), {1, 100 + i, 0, 50 + i});
  return s;
}

}  // namespace

TEST_F(Flower, ReadsTheDescription) {
  auto f = Make();
  ASSERT_TRUE(PlayGift5(*f, "10"));
  // The expected positions come from the same script that writes the fixture's effects, so moving
  // an object there needs no change here.
  const Layout want = LayoutOf("10");
  ASSERT_EQ(f->FlowerCount(), 10) << "the node with Tag 1 is no flower; the one without a Tag is";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(f->Flower(i)->xLeft, want.flowers[i].x);
    EXPECT_EQ(f->Flower(i)->xTop, want.flowers[i].y);
    EXPECT_FALSE(f->Flower(i)->Visible);
    EXPECT_EQ(f->Flower(i)->Alpha, 255);
    // keyed by the node's position + 1: nine objects come before them
    EXPECT_EQ(f->Flowers().GetKey(i), static_cast<Cardinal>(10 + i));
  }
  EXPECT_EQ(f->BackImage()->Left, want.pictures.at("img_back").x);
  EXPECT_EQ(f->BackImage2()->Top, want.pictures.at("img_back2").y);
  EXPECT_TRUE(f->BackImage()->Loaded());
  EXPECT_TRUE(f->BackImage2()->Loaded());
  // The order is that of the label indices, which other tests rely on too: 0 is the sender and 4
  // the gift name. Four captions are arguments of Play; the one of L_Give is not passed in.
  const char* names[] = {"L_sNickName", "L_dNickName", "L_Give", "L_GiftUnit", "L_GiftName"};
  const char* captions[] = {"Alice", "小明", "送给", "朵", "玫瑰"};
  for (int i = 0; i < TG2Flower::kLabelCount; ++i) {
    EXPECT_EQ(f->Label(i)->Left, want.labels.at(names[i]).first) << names[i] << ": the later node counts";
    EXPECT_EQ(f->Label(i)->Top, want.labels.at(names[i]).second);
    EXPECT_EQ(f->Label(i)->Caption, U(captions[i]));
    EXPECT_FALSE(f->Label(i)->Visible);
  }
  // The picture's number is the gift id plus 100, here 5 + 100. The backslash stays in the path as
  // it is.
  EXPECT_EQ(f->FlowerFileName(), AppPath() + u"pic\\105.png");
  EXPECT_FALSE(f->Form().GetWindow().Visible()) << "hidden until the first frame";
  const plat::Rect b = f->Form().GetWindow().Bounds();
  // Left is (1280 - 1000) / 2 = 140 and top is (1024 - 600) / 2 = 212. Centring in a height of 984
  // would give a top of 192 instead.
  EXPECT_EQ(b, (plat::Rect{140, 212, 1140, 812})) << "1,000 x 600, centred on the 1280 x 1024 screen";
  EXPECT_TRUE(f->Form().GetWindow().ClickThrough());
}

TEST_F(Flower, TenFlowersScatterAndShowInWaves) {
  std::deque<Integer> script = Scatter(10);
  // picks out of pools of 10, 9, ... 1
  script.insert(script.end(), {3, 0, 7, 1, 5, 0, 2, 1, 0, 0});
  // Each pick is an index into the flowers still hidden, in ascending order, and takes its flower
  // out. From 0..9, pick 3 gives flower 3 and pick 0 flower 0; pick 7 of the remaining 1, 2, 4, 5,
  // 6, 7, 8, 9 gives flower 9, and pick 1 then gives flower 2.
  random = ScriptedRandom(script);
  auto f = Make();
  ASSERT_TRUE(PlayGift5(*f, "10"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(f->Flower(i)->Left, f->Flower(i)->xLeft + 100 + i);
    EXPECT_EQ(f->Flower(i)->Top, f->Flower(i)->xTop - 50 - i);
  }
  // Compared before the clock moves, so this also pins that Play makes all its draws itself: first
  // the scatter of every flower, then the picks of every wave.
  std::vector<Integer> asked;
  for (int i = 0; i < 10; ++i) asked.insert(asked.end(), {2, 500, 2, 250});
  for (int n = 10; n >= 1; --n) asked.push_back(n);
  EXPECT_EQ(random.asked, asked) << "four scatter draws a flower, then one pick per flower; none left for 1,500 ms";

  // (time of the tick, flowers it reveals): waves of 2, 1, 1, 1, 1, 1, 1, 1, 1
  // at 0, 150, ... 1,200 ms, each seen on the first tick after it is due
  const std::vector<std::pair<std::uint64_t, std::vector<int>>> waves = {
      {100, {0, 3}}, {200, {9}}, {300, {2}}, {500, {8}}, {600, {1}},
      {800, {6}},    {900, {5}}, {1100, {4}}, {1200, {7}}};
  // Grows from tick to tick, because a flower once revealed has to stay visible. A wave due at 150
  // ms is expected at 200, one due at 300 ms at 300 itself.
  std::set<int> shown;
  for (std::uint64_t t = 100; t <= 1500; t += 100) {
    Run(100);
    for (const auto& [when, ids] : waves)
      if (when == t) shown.insert(ids.begin(), ids.end());
    const std::vector<int> seen = VisibleFlowers(*f);
    EXPECT_EQ(seen, std::vector<int>(shown.begin(), shown.end())) << "at " << t << " ms";
  }
}

TEST_F(Flower, AHundredFlowersShowInWavesAndTheRestAt1500) {
  auto f = Make();  // the script is empty: Random answers 0
  ASSERT_TRUE(PlayGift5(*f, "100"));
  ASSERT_EQ(f->FlowerCount(), 100);
  // the picks: 11, 9, 9, 8, 7, 6, 6, 5, 4, 4, 4 of pools of 100 down to 28
  std::vector<Integer> picks(random.asked.begin() + 400, random.asked.end());
  std::vector<Integer> want;
  for (Integer n = 100; n >= 28; --n) want.push_back(n);
  EXPECT_EQ(picks, want);
  const std::vector<std::pair<std::uint64_t, int>> totals = {
      {100, 11}, {200, 20}, {300, 29}, {500, 37}, {600, 44}, {800, 50},
      {900, 56}, {1100, 61}, {1200, 65}, {1400, 69}, {1500, 100}};
  // Stops 1 ms short of each tick and then steps onto it, so a wave that shows early fails as well
  // as one that shows late. The last step is 69 + 4 from the wave at 1,500 ms + the 27 unpicked =
  // 100.
  std::uint64_t t = 0;
  for (const auto& [when, total] : totals) {
    Run(static_cast<std::uint32_t>(when - t - 1));
    EXPECT_LT(static_cast<int>(VisibleFlowers(*f).size()), total) << "before " << when << " ms";
    Run(1);
    t = when;
    EXPECT_EQ(static_cast<int>(VisibleFlowers(*f).size()), total) << "at " << when << " ms";
  }
}

// An effect file of 50,000 flowers (the ten-flower effect with the others
// added after its nodes): the first kMaxFlowers fly, the rest are said
// once and ignored, and the effect plays to its end at 12 s by itself,
// every animation ended. (Removing finished animations one by one and
// picking wave flowers out of a vector made such a file run for minutes.)
TEST_F(Flower, AnEffectOfTooManyFlowersFliesTheFirstOnesAndEndsByItself) {
  constexpr int kNodes = 50000;
  const std::filesystem::path base = std::filesystem::path(AppDir()) / "skin" / "DynamicEffects";
  std::ifstream in(base / "10" / "flower.xml", std::ios::binary);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last closing tag is the root's, so the new nodes land inside the root and after the ten
  // flowers already there, which therefore keep the first indices.
  const std::size_t close = xml.rfind("</");
  ASSERT_NE(close, std::string::npos);
  std::string nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes += "<Item Name=\"f\" sLeft=\"" + std::to_string(i % 1000) + "\" sTop=\"" + std::to_string(i % 600) + "\"/>\n";
  xml.insert(close, nodes);
  std::filesystem::create_directories(base / "50000");
  // The stream is a temporary: it is closed, and the file complete, at the end of this statement,
  // before Play reads it.
  std::ofstream(base / "50000" / "flower.xml", std::ios::binary) << xml;

  // Random(n) answers n - 1: every flower scattered right and down (so it
  // flies home), every wave taking the last one still hidden
  auto f = Make([](Integer n) { return n - 1; });
  ASSERT_TRUE(PlayGift5(*f, "50000"));
  ASSERT_EQ(f->FlowerCount(), TG2Flower::kMaxFlowers);
  // The effect's own ten flowers count towards the limit as well.
  const std::string ignored = std::to_string(kNodes + 10 - TG2Flower::kMaxFlowers);
  EXPECT_EQ(Logged("has more than " + std::to_string(TG2Flower::kMaxFlowers) + " flowers; the other " + ignored +
                   " are ignored"),
            1u);
  EXPECT_EQ(f->AniMng().Count(), 3 * TG2Flower::kMaxFlowers + 7) << "each flower shown and flown, then seven";
  EXPECT_EQ(Logged("animations pending"), 0u);
  // With n - 1 as the answer, the wave at 0 ms starts from the highest index, and flower 0 is left
  // for the very end. The distance across is drawn with Random(500), hence 499.
  const int last = TG2Flower::kMaxFlowers - 1;
  EXPECT_EQ(f->Flower(last)->Left, f->Flower(last)->xLeft + 499);
  Run(100);
  EXPECT_TRUE(f->Flower(last)->Visible);
  EXPECT_FALSE(f->Flower(0)->Visible);
  Run(1400);
  EXPECT_TRUE(f->Flower(0)->Visible) << "the rest at 1,500 ms";
  // The runs add up: 100 + 1,400 + 5,200 = 6,700 ms, and the 5,300 below make it 12,000.
  Run(5200);
  for (const int i : {0, last}) {
    EXPECT_EQ(f->Flower(i)->Left, f->Flower(i)->xLeft) << "home by 6,700 ms";
    EXPECT_EQ(f->Flower(i)->Top, f->Flower(i)->xTop);
  }
  EXPECT_EQ(f->AniMng().Count(), 0);
  Run(5300);
  EXPECT_TRUE(f->Done()) << "at 12,000 ms";
  EXPECT_GT(f->FramesShown(), 50u);
}

TEST_F(Flower, FramesFollowChangingTicksOnlyAndTheEffectEndsAt12s) {
  // The flowers need a real distance to fly. An empty script answers 0 for each distance, which
  // would leave them at home from the start and make the check at 6,500 ms prove nothing.
  random = ScriptedRandom(Scatter(10));
  auto f = Make();
  ASSERT_TRUE(PlayGift5(*f, "10"));
  // Ticks come every 100 ms, but one that changes nothing makes no frame: no wave falls due after
  // 300 and up to 400 ms, so 400 is absent, and likewise 700, 1,000, 1,300 and 1,400.
  std::set<std::uint64_t> want = {100, 200, 300, 500, 600, 800, 900, 1100, 1200};
  for (std::uint64_t t = 1500; t <= 6500; t += 100) want.insert(t);  // the flight, then the pictures
  std::set<std::uint64_t> framed;
  std::uint64_t frames = 0;
  // Stops after the tick at 11,900 ms, so that the last 100 ms can be split into 99 + 1 below to
  // pin the end to the millisecond.
  for (std::uint64_t t = 100; t < 12000; t += 100) {
    Run(100);
    if (f->FramesShown() != frames) framed.insert(t);
    EXPECT_LE(f->FramesShown(), frames + 1) << "one frame a tick at most";
    frames = f->FramesShown();
    if (t == 6500)
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f->Flower(i)->Left, f->Flower(i)->xLeft) << "home at 6,500 ms";
        EXPECT_EQ(f->Flower(i)->Top, f->Flower(i)->xTop);
      }
  }
  EXPECT_EQ(framed, want);
  EXPECT_EQ(f->AniMng().Count(), 0) << "every animation ended";
  EXPECT_TRUE(f->Form().GetWindow().Visible());
  Run(99);
  EXPECT_FALSE(f->Done()) << "at 11,999 ms";
  Run(1);
  EXPECT_TRUE(f->Done()) << "at 12,000 ms";
  EXPECT_EQ(Now(), 12000u);
  // Once done, the effect must make no further frame even though the clock goes on.
  Run(1000);
  EXPECT_EQ(f->FramesShown(), frames);
}

// Frames at 0.2 s, 3 s and 7 s, written to the build's tests/zq/frames/.
TEST_F(Flower, FramesShowTheFlowersPicturesAndLabels) {
  // The script covers the scatter alone, so each pick answers 0 and takes the lowest hidden
  // flower: 0 and 1 in the first wave, 2 in the one seen at 200 ms.
  random = ScriptedRandom(Scatter(10));
  auto f = Make();
  ASSERT_TRUE(PlayGift5(*f, "10"));
  const std::filesystem::path dir = std::filesystem::path(DUNSO_BINARY_DIR) / "tests" / "zq" / "frames";
  std::filesystem::create_directories(dir);
  // Reads the written PNG back, so the checks see the very pixels of the file on disk. The
  // failures inside are EXPECTs because an ASSERT cannot be used in a function that returns a
  // value.
  auto dump = [&](const char* name) {
    const std::string path = (dir / name).string();
    EXPECT_TRUE(plat::headless::DumpPng(f->Form().GetWindow(), path));
    std::vector<Byte> bytes;
    plat::Bitmap32 pic;
    EXPECT_TRUE(plat::ReadFileBytes(path, bytes));
    EXPECT_TRUE(plat::DecodePng(bytes, pic));
    return pic;
  };
  const Layout l = LayoutOf("10");
  Run(200);
  plat::Bitmap32 early = dump("frame_0.2s.png");
  ASSERT_EQ(early.Width, 1000);
  ASSERT_EQ(early.Height, 600);
  // flowers 0 and 1 (the first wave) and 2 are out, scattered; no picture
  // or label yet
  for (int i : {0, 1, 2}) {
    // 24 is half of the 48-pixel box, so the sample is the disc's centre. For flower 1 that is x +
    // 101 + 24 and y - 51 + 24.
    const int x = l.flowers[i].x + 100 + i + 24, y = l.flowers[i].y - 50 - i + 24;
    EXPECT_EQ(early.Row(y)[x], kFlower105) << "flower " << i;
  }
  // Any pixel with some alpha counts, soft edges included. Dividing by three holds because the
  // discs do not overlap here; radius 20 gives about 1,257 pixels each.
  std::size_t drawn = 0;
  for (std::uint32_t p : early.Pixels) drawn += (p >> 24) != 0;
  const std::size_t disc = drawn / 3;
  EXPECT_NEAR(static_cast<double>(disc), 3.14159 * 20 * 20, 60.0) << "three discs and nothing else";

  Run(2800);
  dump("frame_3s.png");
  Run(4000);
  plat::Bitmap32 pic = dump("frame_7s.png");

  // Flowers at home, the gold picture over the translucent green one, the
  // labels orange inside their boxes, nothing anywhere else.
  std::vector<Box> boxes;
  for (const Box& b : l.flowers) {
    boxes.push_back(b);
    EXPECT_EQ(pic.Row(b.y + 24)[b.x + 24], kFlower105);
    EXPECT_EQ(pic.Row(b.y + 1)[b.x + 1], 0u) << "the disc's corner stays clear";
  }
  const Box back = l.pictures.at("img_back"), back2 = l.pictures.at("img_back2");
  boxes.push_back(back);
  boxes.push_back(back2);
  // Sampled near the picture's top left corner, away from the gold one. Alpha must be exactly 128,
  // green may be one step off, and the mask checks red and blue together for 0.
  const std::uint32_t green = pic.Row(back.y + 5)[back.x + 5];
  EXPECT_EQ(green >> 24, 128u);
  EXPECT_NEAR(static_cast<int>((green >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(green & 0x00FF00FFu, 0u);
  // The bottom right pixel, so the picture has to be drawn at its full size and not just begin in
  // the right place.
  EXPECT_EQ(pic.Row(back2.y + back2.h - 1)[back2.x + back2.w - 1], kBack2);
  // Lengths in characters, not bytes; they must follow the captions that PlayGift5 passes. They
  // set the width of each label's box: 5 characters give 16 * 5 + 8 = 88 pixels.
  const std::map<std::string, std::size_t> chars = {
      {"L_sNickName", 5}, {"L_dNickName", 2}, {"L_Give", 2}, {"L_GiftUnit", 1}, {"L_GiftName", 2}};
  for (const auto& [name, n] : chars) {
    const auto [x, y] = l.labels.at(name);
    const Box box{x, y, static_cast<int>(16 * n + 8), 26};
    boxes.push_back(box);
    // Glyph edges are partly covered; what is mostly covered is orange,
    // and some pixels are wholly so.
    std::size_t inked = 0, solid = 0, other = 0;
    for (int yy = box.y; yy < box.y + box.h; ++yy)
      for (int xx = box.x; xx < box.x + box.w; ++xx) {
        const std::uint32_t p = pic.Row(yy)[xx];
        if ((p >> 24) < 128) continue;
        ++inked;
        solid += p == kOrange;
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Edge pixels with an alpha from 128 to 254 must still show red 255, so the channels
        // compared here are not scaled by alpha. Green gets a tolerance of 2 around 128.
        other += !(r == 255 && std::abs(g - 128) <= 2 && b == 0);
      }
    EXPECT_GE(inked, 6 * n) << name;
    EXPECT_GE(solid, 1u) << name;
    EXPECT_EQ(other, 0u) << name;
  }
  // Relies on `boxes` holding the flowers, both pictures and all five labels by now; an object
  // added to the effect needs its box added too, or its pixels count as stray.
  std::size_t stray = 0;
  for (int y = 0; y < pic.Height; ++y)
    for (int x = 0; x < pic.Width; ++x)
      if ((pic.Row(y)[x] >> 24) != 0 &&
          std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Contains(x, y); }))
        ++stray;
  EXPECT_EQ(stray, 0u) << "alpha 0 outside the objects";
}

TEST_F(Flower, LabelCaptionsArePlainText) {
  auto f = Make();
  ASSERT_TRUE(f->Play(5, EffectPath("10"), u"<b>bold</b>", u"&amp;", U("朵"), U("玫瑰")));
  Run(6500);
  const plat::Bitmap32& pic = f->Form().GetWindow().Surface();
  // "<b>bold</b>" takes far more room than "bold" would
  const auto [x, y] = LayoutOf("10").labels.at("L_sNickName");
  // Offset of the rightmost wholly orange pixel from the label's left edge; it stays 0, and fails
  // the test, if nothing is drawn.
  int right = 0;
  for (int yy = y; yy < y + 26; ++yy)
    for (int xx = x; xx < x + 200; ++xx)
      if (pic.Row(yy)[xx] == kOrange) right = std::max(right, xx - x);
  EXPECT_GT(right, 60) << "the tags are drawn, not read";
}

struct BrokenCase {
  const char* count;
  const char* logged;  // part of the one log line about it
};

TEST_F(Flower, EffectsWithoutTheirDescriptionAreRefused) {
  const BrokenCase cases[] = {
      {"901", "lacks L_GiftUnit"},
      {"902", "is not well-formed XML"},
      {"908", "is missing"},
      {"909", "lacks img_back, img_back2, L_sNickName, L_dNickName, L_Give, L_GiftUnit, L_GiftName"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.count);
    // The capture lasts for the whole test, so it is emptied for each case; otherwise lines of
    // earlier cases would be counted again.
    log.clear();
    auto f = Make();
    EXPECT_FALSE(PlayGift5(*f, c.count));
    EXPECT_EQ(Logged(c.logged), 1u) << (log.empty() ? "" : log.back());
    // A refused Play must leave nothing scheduled: the clock passes the time of all the waves
    // without a frame or a visible window.
    Run(3000);
    EXPECT_EQ(f->FramesShown(), 0u);
    EXPECT_FALSE(f->Form().GetWindow().Visible());
  }
}

TEST_F(Flower, APictureThatCannotBeLoadedStopsTheFramesThatNeedIt) {
  const BrokenCase cases[] = {
      {"903", "nothing.png cannot be loaded"},
      {"904", "does not lie under skin"},
      {"905", "does not lie under skin"},
      {"906", "junk.png cannot be loaded"},
      {"907", "huge.png cannot be loaded"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.count);
    log.clear();
    // Renewed for each case, since the previous effect used the script up.
    random = ScriptedRandom(Scatter(10));
    auto f = Make();
    ASSERT_TRUE(PlayGift5(*f, c.count));
    // Checked before the clock runs: Play itself logs the cause, yet returns true, unlike for a
    // bad description.
    EXPECT_EQ(Logged(c.logged), 1u) << (log.empty() ? "" : log.back());
    EXPECT_FALSE(f->BackImage()->Loaded()) << "outside.png is never read";
    // One tick before 6,500 ms, when a whole effect makes its last frame. The count taken here
    // must therefore stay the same up to 12,000 ms.
    Run(6400);
    const std::uint64_t frames = f->FramesShown();
    EXPECT_GT(frames, 50u) << "the flowers fly as usual";
    Run(5600);
    EXPECT_EQ(f->FramesShown(), frames) << "no frame with the picture that is not there";
    EXPECT_TRUE(f->Done());
    EXPECT_EQ(log.size(), 1u) << "said once";
  }
}

TEST_F(Flower, AMissingFlowerPictureIsLoggedOnceAndShowsNoFrame) {
  auto f = Make();
  // Gift 42 asks for picture 42 + 100. The flowers need it in every frame, so none is made and the
  // window stays hidden, but the effect still runs its 12 s and ends.
  ASSERT_TRUE(f->Play(42, EffectPath("10"), u"a", u"b", u"c", u"d"));  // pic\142.png is not there
  Run(12000);
  EXPECT_TRUE(f->Done());
  EXPECT_EQ(f->FramesShown(), 0u);
  EXPECT_FALSE(f->Form().GetWindow().Visible());
  EXPECT_EQ(Logged("142.png cannot be loaded"), 1u);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Flower, ExtremeNumbersStayInRange) {
  fixture::TempDir tmp;
  const std::string xml =
      "<E><i Name=\"img_back\" SkinFileName=\"a.png\"/><i Name=\"img_back2\" SkinFileName=\"a.png\"/>"
      "<i Name=\"L_sNickName\"/><i Name=\"L_dNickName\"/><i Name=\"L_Give\"/><i Name=\"L_GiftUnit\"/>"
      "<i Name=\"L_GiftName\"/>"
      "<i Name=\"f\" sLeft=\"2147483647\" sTop=\"-2147483648\"/><i Name=\"g\" sLeft=\"99999999999\"/></E>";
  fixture::WriteFile(tmp.path() / "flower.xml", xml);
  // Both flowers go right by 499 and up by 249. Flower 0 already sits at the largest x and the
  // smallest y, so its sums must stop at the limits instead of wrapping round.
  std::deque<Integer> script = {1, 499, 0, 249, 1, 499, 0, 249};
  random = ScriptedRandom(script);
  auto f = Make();
  ASSERT_TRUE(f->Play(2147483647, plat::FromUtf8((tmp.path() / "flower.xml").string()), u"", u"", u"", u""));
  EXPECT_EQ(f->FlowerFileName(), AppPath() + u"pic\\2147483747.png") << "no overflow into another number";
  ASSERT_EQ(f->FlowerCount(), 2);
  EXPECT_EQ(f->Flower(0)->Left, 2147483647) << "scattered within the integer range";
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
  // have a wider type.
  EXPECT_EQ(f->Flower(0)->Top, -2147483647 - 1);
  EXPECT_EQ(f->Flower(1)->xLeft, 0) << "not a number that fits: 0";
  // Past the end of the flight: flower 0 is still at the limit, and flower 1 has come back from
  // 499 to 0.
  Run(7000);
  EXPECT_EQ(f->Flower(0)->Left, 2147483647);
  EXPECT_EQ(f->Flower(1)->Left, 0);
}

TEST_F(Flower, FreeingTheEffectMidwayStopsEverything) {
  // Taken before the effect exists, so the comparison after the reset covers every timer it
  // started.
  const std::size_t timers = plat::GuiManualLoop().TimerCount();
  auto f = Make();
  ASSERT_TRUE(PlayGift5(*f, "100"));
  Run(3000);
  EXPECT_GT(f->FramesShown(), 0u);
  f.reset();
  EXPECT_EQ(plat::GuiManualLoop().TimerCount(), timers);
  // Together with the 3,000 ms above this passes 12,000 ms, when the freed effect would have
  // ended.
  Run(10000);  // the sanitizer build watches for late calls into the freed effect
}

// The bull-game table's showing phase with its built skin, headless, on the
// virtual clock (with the scene's one-call animation helpers), the new-banker
// picture and the banker button's throttle, against the
// scripted bull-game server (tests/peers/bull_server.py on 127.0.2.1-20):
// the cards a test chooses come as the server's cards message (9), the
// phase change as its 51; every check is read at a fixed time of the
// virtual clock after the phase change. The settlement is compared with
// the books of the server's own round. The long run feeds 1,000 rounds of
// the packets the server sends straight to the window's dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>

#include "skinned_fixture.h"
#include "text.h"
#include "uHornText.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"
#include "vg_aniactions.h"
#include "vg_animation.h"
#include "vg_classes.h"
#include "vg_scene.h"
#include "vg_v4.h"
#include "wave_util.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace bulltest;
using horntext::GeneralText;

namespace {

constexpr const char* kChips = "[1, 10, 100, 1000, 10000, 100000, 1000000]";
constexpr Integer kBack = TfrmMainForm::kCardBack;

// One hand of a cards message: dealt cards, showing order, win flag, niu.
struct THandSpec {
  std::array<int, 5> Cards;
  std::array<int, 5> Shown;
  int Win;
  int Niu;
};
using TDeck = std::array<THandSpec, 5>;

// The timeline's deck: niu 0, 8 and 10 on positions 0..2, cards outside
// the card grid (-1, 1000) on position 3 (its fourth card among them), the
// banker's win flag set. Positions 1 and 2 win.
const TDeck kDeck = {{
    {{15, 37, 34, 8, 23}, {37, 23, 34, 8, 15}, 0, 0},
    {{24, 41, 38, 43, 35}, {41, 43, 24, 38, 35}, 1, 8},
    {{38, 0, 30, 16, 35}, {38, 35, 0, 30, 16}, 1, 10},
    {{-1, 45, 13, 1000, 36}, {1000, -1, 45, 13, 36}, 0, 3},
    {{8, 23, 6, 2, 31}, {8, 31, 23, 6, 2}, 1, 5},
}};

std::string Ints(const std::array<int, 5>& a) {
  std::string s = "[";
  for (std::size_t i = 0; i < a.size(); ++i) s += (i ? ", " : "") + std::to_string(a[i]);
  return s + "]";
}

// The fields of the server's cards message (9) for a deck.
std::string DeckFields(const TDeck& d) {
  std::string hands = "[", shown = "[";
  for (std::size_t h = 0; h < d.size(); ++h) {
    const auto& x = d[h];
    const std::string tail = ", \"win\": " + std::to_string(x.Win) + ", \"niu\": " + std::to_string(x.Niu) + "}";
    hands += (h ? ", " : "") + std::string("{\"cards\": ") + Ints(x.Cards) + tail;
    shown += (h ? ", " : "") + std::string("{\"cards\": ") + Ints(x.Shown) + tail;
  }
  return "{\"hands\": " + hands + "], \"shown\": " + shown + "]}";
}

Integer Cell(int v) { return v >= 0 && v <= kBack ? v : kBack; }

// Seconds of the showing timeline.
constexpr double kDealEnd = 7.5;
double DealAt(int card, int hand) { return 0.3 * (5 * card + hand); }
double SlideAt(int hand) { return kDealEnd + 2.5 * hand; }
double NiuAt(int hand) { return 8.0 + 2.7 * hand; }

// A delayed setter of 0.01-0.03 s written at delay D shows its value within
// (D, D + 0.07] on the 33 ms animation clock; checks keep clear of that.
constexpr double kBefore = 0.01, kAfter = 0.08;

struct TSound {
  UnicodeString Path;
  Single Delay;
  bool Loop;
  std::uint64_t Tick;
};

// Every object of a scene's tree (the root's and each top object's).
struct TCensus {
  std::size_t Objects = 0, Animations = 0, Finished = 0;
};
void Count(TvgObject* o, TCensus& c) {
  if (!o) return;
  ++c.Objects;
  if (IvgAnimationNode* a = o->AsAnimation()) {
    ++c.Animations;
    if (!a->Running()) ++c.Finished;
  }
  for (int i = 0; i < o->ChildrenCount(); ++i) Count(o->Children(i), c);
}

class DealTest : public SkinnedFixture {
 protected:
  void TearDown() override {
    form.reset();
    // The animation timer sits on this test's loop and clock.
    vgAniThreadFree();
    SkinnedFixture::TearDown();
  }

  void MakeForm(const char* ip) {
    form = std::make_unique<TfrmMainForm>(
        std::vector<Utf8String>{std::to_string(Ip(ip)) + "|0|10001|pw"}, [] {});
    form->OnNotice = [this](const UnicodeString& h) { notices.push_back(h); };
    form->OnPlay = Recorder();
    form->OnLoginZeroCoins = [] {};
    form->Random = [](int n) { return n / 2; };
  }
  std::function<void(const UnicodeString&, Single, bool)> Recorder() {
    return [this](const UnicodeString& p, Single d, bool l) { sounds.push_back({p, d, l, plat::GetTickCount64()}); };
  }
  void LogIn(const char* ip) {
    MakeForm(ip);
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->UserID() == 10001; }));
  }
  static void Push(TNetPeer& peer, int cmd, const std::string& fields) {
    peer.Control("{\"push\": " + std::to_string(cmd) + ", \"fields\": " + fields + "}");
  }
  void PushAndWait(TNetPeer& peer, int cmd, const std::string& fields, const std::function<bool()>& done) {
    Push(peer, cmd, fields);
    ASSERT_TRUE(PumpUntil(done)) << cmd << " " << fields;
  }
  // The deck as the server's cards message, then the phase change to
  // showing; the clock stands within a millisecond of the change.
  void Show(TNetPeer& peer, const TDeck& deck, int seconds = 25) {
    PushAndWait(peer, 9, DeckFields(deck), [&] {
      const TPokerA& p = form->PokerArray();
      for (std::size_t h = 0; h < 5; ++h)
        for (std::size_t k = 0; k < 5; ++k)
          if (p.Dealt[h].Card[k] != deck[h].Cards[k] || p.Shown[h].Card[k] != deck[h].Shown[k]) return false;
      return true;
    });
    const std::uint64_t before = form->ShowTime();
    PushAndWait(peer, 51, "{\"state\": 1, \"seconds\": " + std::to_string(seconds) + "}",
                [&] { return form->ShowTime() != before; });
  }

  TvgVisualObject* O(const std::string& name) { return form->SkinMng().FindObj(name, false); }
  UnicodeString Text(const std::string& name) { return horntext::GetObjText(O(name)); }
  static Int64 Prop(TvgObject* o, const char* prop) {
    TvgValue v;
    return o && vgGetPropValue(*o, prop, v) ? v.Int : -1;
  }
  Int64 Index(const std::string& name) { return Prop(O(name), "v4Index"); }
  static UnicodeString Res(TvgObject* o) {
    TvgValue v;
    return o && vgGetPropValue(*o, "v4ResName", v) ? v.Str : UnicodeString();
  }
  bool Visible(const std::string& name) { return O(name) && O(name)->Visible(); }
  static std::string Card(int h, int k) { return "p" + std::to_string(h) + std::to_string(k); }

  // Moves the virtual clock (and every timer, animation and delayed event
  // with it) to tick.
  static void RunTo(std::uint64_t tick) {
    while (plat::GetTickCount64() < tick)
      plat::GuiManualLoop().RunFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(5, tick - plat::GetTickCount64())));
  }
  static std::uint64_t Ms(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * 1000)); }
  void At(double seconds) { RunTo(form->ShowTime() + Ms(seconds)); }

  // Checks at fixed times after base, in time order.
  struct TStep {
    double At;
    std::string What;
    std::function<void()> Check;
  };
  static void Run(std::uint64_t base, std::vector<TStep> steps) {
    std::stable_sort(steps.begin(), steps.end(), [](const TStep& a, const TStep& b) { return a.At < b.At; });
    for (const TStep& s : steps) {
      ASSERT_LE(plat::GetTickCount64(), base + Ms(s.At)) << s.What << ": the clock is already past " << s.At;
      RunTo(base + Ms(s.At));
      SCOPED_TRACE(s.What + " at " + std::to_string(s.At) + " s");
      s.Check();
    }
  }

  std::size_t Noticed(const std::u16string& piece) {
    std::size_t n = 0;
    for (const auto& s : notices) n += s.find(piece) != std::u16string::npos;
    return n;
  }
  // Sounds played from tick on whose path is path.
  std::size_t Played(const std::u16string& path, std::uint64_t from = 0) {
    std::size_t n = 0;
    for (const auto& s : sounds) n += s.Tick >= from && s.Path == path;
    return n;
  }

  TCensus Census() {
    TCensus c;
    form->SkinMng().GetChildren([&](TComponent* o) { Count(dynamic_cast<TvgObject*>(o), c); });
    return c;
  }

  std::unique_ptr<TfrmMainForm> form;
  std::vector<UnicodeString> notices;
  std::vector<TSound> sounds;
};

std::string Desk(const std::string& extra) {
  return std::string("{\"bA\": ") + kChips +
         ", \"BankerMinMoney\": 50000, \"UserMinMoney\": 100, \"OpenTime\": 25, \"BetTime\": 20, \"ChangeTime\": 5" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

std::u16string U(const std::string& s) { return plat::FromUtf8(s); }

// A login answer for the own user of the given "L_Sex", betting.
std::string LoginOfSex(const std::string& sex) {
  return "{\"session\": 4242, \"user\": {\"id\": 10001, \"nick\": \"我\", \"money\": 1000, \"sex\": \"" + sex +
         "\"}, \"desk\": " + Desk("\"State\": 0") + "}";
}

}  // namespace

// ===== Cards over time ===================================================================

// Card (h, c) appears 0.3 s after its flight starts; the fourth card of each
// hand shows the back until 0.6 s after its hand's slide starts (8.1 s for
// hand 0 ... 18.1 s for the banker), then its dealt value; at 1 s after the
// slide the hand shows its cards in showing order. Cells outside the grid
// (-1, 1000) show the back throughout.
TEST_F(DealTest, CardsAppearAsDealtAndTheFourthTurnsAfterItsSlide) {
  auto peer = Peer("127.0.2.1", Desk("\"State\": 0"));
  LogIn("127.0.2.1");
  Show(*peer, kDeck);
  std::vector<TStep> steps;
  steps.push_back({0, "the phase change", [&] {
                     for (int h = 0; h < 5; ++h) {
                       EXPECT_TRUE(Visible("ly_p" + std::to_string(h))) << h;
                       EXPECT_FALSE(Visible("Img_h" + std::to_string(h))) << h;
                       EXPECT_FALSE(Visible("n" + std::to_string(h))) << h;
                       for (int k = 0; k < 5; ++k) {
                         EXPECT_FALSE(Visible(Card(h, k))) << h << k;
                         EXPECT_EQ(Index(Card(h, k)), k == 3 ? kBack : Cell(kDeck[h].Cards[k])) << h << k;
                       }
                     }
                   }});
  for (int c = 0; c < 5; ++c)
    for (int h = 0; h < 5; ++h) {
      const double shown = DealAt(c, h) + 0.3;
      const std::string card = Card(h, c);
      steps.push_back({shown - kBefore, card + " not yet", [=, this] { EXPECT_FALSE(Visible(card)); }});
      steps.push_back({shown + kAfter, card + " dealt", [=, this] { EXPECT_TRUE(Visible(card)); }});
    }
  for (int h = 0; h < 5; ++h) {
    const double s = SlideAt(h);
    const std::string fourth = Card(h, 3), deck = "Img_h" + std::to_string(h);
    const Integer face = Cell(kDeck[h].Cards[3]);
    steps.push_back({kDealEnd - kBefore, deck + " before the decks", [=, this] { EXPECT_FALSE(Visible(deck)); }});
    steps.push_back({kDealEnd + kAfter, deck + " on show", [=, this] { EXPECT_TRUE(Visible(deck)); }});
    steps.push_back({s + 0.6 - kBefore, fourth + " back", [=, this] {
                       EXPECT_EQ(Index(fourth), kBack);
                       EXPECT_TRUE(Visible(deck));
                     }});
    steps.push_back({s + 0.6 + kAfter, fourth + " turned", [=, this] {
                       EXPECT_EQ(Index(fourth), face);
                       EXPECT_FALSE(Visible(deck));
                     }});
    steps.push_back({s + 1.0 - kBefore, fourth + " still dealt order", [=, this] { EXPECT_EQ(Index(fourth), face); }});
    steps.push_back({s + 1.0 + kAfter, "hand " + std::to_string(h) + " in showing order", [=, this] {
                       for (int k = 0; k < 5; ++k) {
                         EXPECT_EQ(Index(Card(h, k)), Cell(kDeck[h].Shown[k])) << k;
                         EXPECT_TRUE(Visible(Card(h, k))) << k;
                       }
                     }});
  }
  // The fourth card's turn: hand 0 at 8.1 s, the
  // banker at 18.1 s.
  EXPECT_DOUBLE_EQ(SlideAt(0) + 0.6, 8.1);
  EXPECT_DOUBLE_EQ(SlideAt(4) + 0.6, 18.1);
  steps.push_back({21.5, "the end of the showing", [&] {
                     for (int h = 0; h < 5; ++h)
                       for (int k = 0; k < 5; ++k) EXPECT_TRUE(Visible(Card(h, k))) << h << k;
                   }});
  Run(form->ShowTime(), std::move(steps));
  // The out-of-grid cells were shown as the back, and nothing else came of
  // them.
  EXPECT_EQ(Index("p30"), Cell(kDeck[3].Shown[0]));
  EXPECT_EQ(Cell(kDeck[3].Shown[0]), kBack);
}

// ===== The dealer ========================================================================

// The frames of "Img_People" as scheduled at the phase change (delay, frame),
// and as shown: each hand's run ends on its last frame before the next run
// starts; hand 2 runs 33..39, seven frames.
TEST_F(DealTest, DealerFramesFollowEachHandsRun) {
  auto peer = Peer("127.0.2.2", Desk("\"State\": 0"));
  LogIn("127.0.2.2");
  Show(*peer, kDeck);
  struct TRun {
    int First, Last;
  };
  const TRun start = {7, 0}, done = {0, 7};
  const TRun hand[5] = {{16, 23}, {24, 31}, {33, 39}, {40, 47}, {8, 15}};
  std::vector<std::pair<long, int>> expected;  // (delay ms, frame)
  const auto run = [&](double at, TRun r) {
    const int step = r.First <= r.Last ? 1 : -1;
    for (int f = r.First, k = 0;; f += step, ++k) {
      expected.emplace_back(std::lround((at + 0.03 * k) * 1000), f);
      if (f == r.Last) break;
    }
  };
  run(0, start);
  for (int c = 0; c < 5; ++c)
    for (int h = 0; h < 5; ++h) run(DealAt(c, h), hand[h]);
  run(kDealEnd, done);
  ASSERT_EQ(expected.size(), 8u + 5u * (8 + 8 + 7 + 8 + 8) + 8u);
  // What the scene holds now; the setters due within the first animation
  // step may already be gone, so the comparison starts at 0.05 s.
  std::vector<std::pair<long, int>> scheduled;
  TvgVisualObject* people = O("Img_People");
  ASSERT_NE(people, nullptr);
  for (int i = 0; i < people->ChildrenCount(); ++i)
    if (auto* s = dynamic_cast<TvgIntPropSet*>(people->Children(i)); s && s->PropertyName() == "v4Index") {
      EXPECT_NEAR(s->Duration(), 0.03, 1e-6);
      scheduled.emplace_back(std::lround(s->Delay() * 1000), s->StopValue());
    }
  const auto late = [](std::vector<std::pair<long, int>> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const auto& e) { return e.first < 50; }), v.end());
    return v;
  };
  EXPECT_EQ(late(scheduled), late(expected));
  // Hand 2's seven frames, as the table gives them.
  std::vector<int> hand2;
  for (const auto& [at, f] : expected)
    if (at >= 600 && at < 900) hand2.push_back(f);
  EXPECT_EQ(hand2, (std::vector<int>{33, 34, 35, 36, 37, 38, 39}));

  // As shown: the last frame of each run just before the next run starts;
  // in hand 2's first run only its own frames, rising.
  std::vector<TStep> steps;
  for (int c = 0; c < 5; ++c)
    for (int h = 0; h < 5; ++h) {
      const int last = hand[h].Last;
      steps.push_back({DealAt(c, h) + 0.29, "card " + std::to_string(c) + " to hand " + std::to_string(h),
                       [=, this] { EXPECT_EQ(Index("Img_People"), last); }});
    }
  steps.push_back({kDealEnd + 0.29, "dealt", [&] { EXPECT_EQ(Index("Img_People"), 7); }});
  steps.push_back({12.0, "after dealing", [&] { EXPECT_EQ(Index("Img_People"), 7); }});
  const std::uint64_t base = form->ShowTime();
  Run(base, {steps.begin(), steps.begin() + 2});
  // Hand 1's last frame, then hand 2's own frames only.
  std::vector<Int64> seen;
  RunTo(base + 600);
  while (plat::GetTickCount64() < base + 880) {
    plat::GuiManualLoop().RunFor(1);
    const Int64 f = Index("Img_People");
    if (seen.empty() || seen.back() != f) seen.push_back(f);
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), 31);
  seen.erase(seen.begin());
  EXPECT_EQ(seen.back(), 39);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  for (Int64 f : seen) EXPECT_TRUE(f >= 33 && f <= 39) << f;
  Run(base, {steps.begin() + 2, steps.end()});
}

// ===== Niu displays and voices ===========================================================

// Hand h's niu shows 8 s + 2.7 s·h after the phase change: niu 0 the
// six-frame no-niu strip, 1..8 a frame of img_niu.png, 9 and above
// img_niu<v-9>.png; niu 1..10 lay the hand out two over three.
TEST_F(DealTest, NiuDisplaysAndLayouts) {
  auto peer = Peer("127.0.2.3", Desk("\"State\": 0"));
  LogIn("127.0.2.3");
  Show(*peer, kDeck);
  const struct {
    int Hand;
    const char16_t* Picture;
    Int64 Frames, Frame;
  } cases[] = {
      {0, u"rilex\\skin\\niuniu\\img_noniu.png", 6, 0},  // niu 0
      {1, u"rilex\\skin\\niuniu\\img_niu.png", 8, 7},    // niu 8
      {2, u"rilex\\skin\\niuniu\\img_niu1.png", 1, 0},   // niu 10
      {3, u"rilex\\skin\\niuniu\\img_niu.png", 8, 2},    // niu 3
      {4, u"rilex\\skin\\niuniu\\img_niu.png", 8, 4},    // niu 5, the banker
  };
  static constexpr TvgPoint kTwoThree[5] = {{0, 30}, {20, 30}, {30, 69}, {45, 69}, {60, 69}};
  static constexpr TvgPoint kRow[5] = {{0, 69}, {15, 69}, {30, 69}, {45, 69}, {60, 69}};
  std::vector<TStep> steps;
  for (const auto& c : cases) {
    const std::string n = "n" + std::to_string(c.Hand);
    const double at = NiuAt(c.Hand);
    const int niu = kDeck[c.Hand].Niu;
    steps.push_back({at - 0.05, n + " not yet", [=, this] { EXPECT_FALSE(Visible(n)); }});
    steps.push_back({at + 0.05, n + " shown", [=, this] {
                       EXPECT_TRUE(Visible(n));
                       EXPECT_EQ(Res(O(n)), c.Picture);
                       EXPECT_EQ(Prop(O(n), "v4PicCount"), c.Frames);
                       EXPECT_EQ(Index(n), c.Frame);
                     }});
    if (niu == 0) {
      // Frame i at 0.3·i + 0.3 s.
      steps.push_back({at + 0.45, n + " frame 0", [=, this] { EXPECT_EQ(Index(n), 0); }});
      steps.push_back({at + 0.75, n + " frame 1", [=, this] { EXPECT_EQ(Index(n), 1); }});
      steps.push_back({at + 1.95, n + " frame 5", [=, this] { EXPECT_EQ(Index(n), 5); }});
    } else {
      // Faded out over 0.6 s and in again over 0.4 s after 0.3 s.
      steps.push_back({at + 1.0, n + " faded in", [=, this] {
                         EXPECT_NEAR(O(n)->Opacity(), 1.0, 1e-3);
                         EXPECT_EQ(Index(n), c.Frame);
                       }});
    }
    const double laid = SlideAt(c.Hand) + 1.2;
    steps.push_back({laid, "hand " + std::to_string(c.Hand) + " laid out", [=, this] {
                       const TvgPoint* places = niu >= 1 && niu <= 10 ? kTwoThree : kRow;
                       for (int k = 0; k < 5; ++k) {
                         TvgVisualObject* card = O(Card(c.Hand, k));
                         EXPECT_FLOAT_EQ(card->Position()->X(), places[k].X) << k;
                         EXPECT_FLOAT_EQ(card->Position()->Y(), places[k].Y) << k;
                       }
                     }});
  }
  Run(form->ShowTime(), std::move(steps));
  // The deck's niu values: 0, 8 and 10 with their pictures, 10 as two plus
  // three cards.
  EXPECT_EQ(kDeck[0].Niu, 0);
  EXPECT_EQ(kDeck[1].Niu, 8);
  EXPECT_EQ(kDeck[2].Niu, 10);
}

// The voice of each hand's niu as the scene is asked to play it: "bnn" for a
// seat whose "L_Sex" is "男", "gnn" otherwise, named by the niu value, at
// the moment the niu shows.
TEST_F(DealTest, NiuVoiceNamesFollowTheSeatsSex) {
  auto peer = Peer("127.0.2.4", Desk("\"State\": 0"));
  LogIn("127.0.2.4");
  for (const char* sex : {"男", "女"}) {
    SCOPED_TRACE(sex);
    if (std::string(sex) != "男")
      PushAndWait(*peer, 2, LoginOfSex(sex), [&] { return Text("L_Sex") == U(sex); });
    EXPECT_EQ(Text("L_Sex"), U(sex));
    const std::u16string voice = std::string(sex) == "男" ? u"bnn" : u"gnn";
    Show(*peer, kDeck);
    std::vector<TStep> steps;
    for (int h = 0; h < 5; ++h) {
      const std::u16string file = u"rilex\\Sound\\music\\" + voice + U(std::to_string(kDeck[h].Niu)) + u".wav";
      const std::uint64_t from = form->ShowTime();
      steps.push_back({NiuAt(h) - 0.05, "hand " + std::to_string(h) + " silent",
                       [=, this] { EXPECT_EQ(Played(file, from), 0u); }});
      steps.push_back({NiuAt(h) + 0.05, "hand " + std::to_string(h) + " heard", [=, this] {
                         EXPECT_EQ(Played(file, from), 1u);
                         EXPECT_EQ(sounds.back().Path, file);
                         EXPECT_EQ(sounds.back().Delay, 0);
                         EXPECT_FALSE(sounds.back().Loop);
                       }});
    }
    Run(form->ShowTime(), std::move(steps));
    At(25);
    // The other voice never spoke.
    for (const auto& s : sounds)
      EXPECT_EQ(s.Path.find(voice == u"bnn" ? u"gnn" : u"bnn"), std::u16string::npos) << plat::ToUtf8(s.Path);
    sounds.clear();
    PushAndWait(*peer, 51, "{\"state\": 2, \"seconds\": 5}", [&] { return form->Deskinfo().State == tsChangeBanker; });
  }
}

namespace {

// The first channel of a 16-bit PCM wave file, and its rate.
std::vector<std::int16_t> WaveSamples(const std::string& path, int& rate) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  std::vector<std::int16_t> out;
  int channels = 1;
  rate = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id(reinterpret_cast<const char*>(&b[at]), 4);
    const std::uint32_t len = u32(at + 4);
    if (id == "fmt " && at + 24 <= b.size()) {
      channels = b[at + 10] | b[at + 11] << 8;
      rate = static_cast<int>(u32(at + 12));
    } else if (id == "data") {
      for (std::size_t i = at + 8; i + 1 < b.size() && i < at + 8 + len; i += 2u * static_cast<std::size_t>(channels))
        out.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
    }
    at += 8 + len + (len & 1);
  }
  return out;
}

// Samples of the disk driver's output from sample from on.
testwave::Pcm OutputFrom(const std::string& path, std::size_t from) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(from * 2));
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  testwave::Pcm s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

// Frequency (Hz) of a tone from its sign changes over n samples from from.
double ToneHz(const std::vector<std::int16_t>& s, int rate, std::size_t from, std::size_t n) {
  int last = 0, changes = 0;
  for (std::size_t i = from; i < from + n && i < s.size(); ++i) {
    const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (!sign) continue;
    if (last && sign != last) ++changes;
    last = sign;
  }
  return changes / 2.0 / (static_cast<double>(n) / rate);
}

}  // namespace

// The niu voice through the scene's sound layer to SDL's disk audio output:
// only the voice of hand 0 goes to the scene (every other sound of the
// round to the recorder), and the output carries the tone of the wave file
// named: bnn0.wav for "男", gnn0.wav for "女".
TEST_F(DealTest, NiuVoiceIsHeardThroughTheScene) {
  testwave::DiskAudio audio("hornfray_deal_voice");
  auto peer = Peer("127.0.2.5", Desk("\"State\": 0"));
  LogIn("127.0.2.5");
  constexpr int kRate = 44100;
  const std::string out = audio.Path("out.raw");
  std::size_t seen = 0;  // samples of the output already looked at
  for (const char* sex : {"男", "女"}) {
    SCOPED_TRACE(sex);
    if (std::string(sex) != "男")
      PushAndWait(*peer, 2, LoginOfSex(sex), [&] { return Text("L_Sex") == U(sex); });
    const std::string name = std::string(std::string(sex) == "男" ? "bnn" : "gnn") + std::to_string(kDeck[0].Niu);
    int fileRate = 0;
    const std::vector<std::int16_t> file =
        WaveSamples(std::string(DUNSO_BINARY_DIR) + "/app/rilex/Sound/music/" + name + ".wav", fileRate);
    ASSERT_GT(file.size(), static_cast<std::size_t>(fileRate / 8)) << name;
    std::size_t fileStart = 0;
    while (fileStart < file.size() && file[fileStart] == 0) ++fileStart;
    // 100 ms of the first note, after its 10 ms rise.
    const double fileHz = ToneHz(file, fileRate, fileStart + fileRate / 100, fileRate / 10);

    Show(*peer, kDeck);
    At(NiuAt(0) - 0.2);
    form->OnPlay = nullptr;
    At(NiuAt(0) + 0.05);
    form->OnPlay = Recorder();
    // The output from where the last look ended: silence, then the voice
    // (stereo, left and right alike).
    testwave::Pcm pcm;
    std::size_t first = 0;
    ASSERT_TRUE(testwave::WaitFor([&] {
      pcm = OutputFrom(out, seen);
      for (first = 0; first < pcm.size() && pcm[first] == 0; ++first) {
      }
      return first < pcm.size() && pcm.size() - first > 2 * kRate;
    }, 20000)) << "no voice in the output";
    std::vector<std::int16_t> left;
    for (std::size_t i = first & ~std::size_t{1}; i + 1 < pcm.size(); i += 2) left.push_back(pcm[i]);
    const double heardHz = ToneHz(left, kRate, kRate / 100, kRate / 10);
    EXPECT_NEAR(heardHz, fileHz, fileHz * 0.06) << name;
    // The two voices differ (220 Hz and 440 Hz at niu 0).
    EXPECT_NEAR(fileHz, std::string(sex) == "男" ? 220 : 440, 15) << name;
    // Half a second after the voice began the output is silent again.
    for (std::size_t i = first + kRate; i < pcm.size(); ++i)
      if (pcm[i] != 0) {
        ADD_FAILURE() << "sound " << i - first << " samples after the voice began";
        break;
      }
    seen += pcm.size();
    At(25);
    PushAndWait(*peer, 51, "{\"state\": 2, \"seconds\": 5}", [&] { return form->Deskinfo().State == tsChangeBanker; });
  }
}

// ===== Winners ===========================================================================

// Winning positions' highlights appear at 20 s and blink every 150 ms for
// OpenTime − 21 s; losing positions stay dark; the banker's win flag lights
// nothing.
TEST_F(DealTest, OnlyWinningPositionsBlink) {
  auto peer = Peer("127.0.2.6", Desk("\"State\": 0"));
  LogIn("127.0.2.6");
  TDeck bankerOnly = kDeck;
  for (int h = 0; h < 4; ++h) bankerOnly[static_cast<std::size_t>(h)].Win = 0;
  const struct {
    const char* Name;
    TDeck Deck;
    std::array<bool, 4> Blinks;
  } cases[] = {{"positions 1 and 2 win", kDeck, {false, true, true, false}},
               {"only the banker wins", bankerOnly, {false, false, false, false}}};
  EXPECT_EQ(O("Img_bg4"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Show(*peer, c.Deck);
    const std::uint64_t base = form->ShowTime();
    RunTo(base + 19950);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Visible("Img_bg" + std::to_string(i))) << i;
    std::array<int, 4> toggles{}, late{};
    std::array<bool, 4> was{}, ever{};
    while (plat::GetTickCount64() < base + 25000) {
      plat::GuiManualLoop().RunFor(10);
      const bool blinkTime = plat::GetTickCount64() < base + 24100;
      for (int i = 0; i < 4; ++i) {
        const bool v = Visible("Img_bg" + std::to_string(i));
        ever[i] = ever[i] || v;
        if (v != was[i]) ++(blinkTime ? toggles : late)[i];
        was[i] = v;
      }
    }
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("position " + std::to_string(i));
      EXPECT_EQ(ever[i], c.Blinks[i]);
      if (c.Blinks[i]) {
        // 4 s at 150 ms (on the 33 ms animation clock: every fifth step).
        EXPECT_GE(toggles[i], 20);
        EXPECT_LE(toggles[i], 28);
      } else {
        EXPECT_EQ(toggles[i], 0);
      }
      EXPECT_EQ(late[i], 0);
    }
    PushAndWait(*peer, 51, "{\"state\": 2, \"seconds\": 5}", [&] { return form->Deskinfo().State == tsChangeBanker; });
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Visible("Img_bg" + std::to_string(i))) << i;
  }
}

// ===== The settlement ====================================================================

namespace {

// The number after "key": in text from at on (NaN when absent).
double JsonNumber(const std::string& text, std::size_t at, const std::string& key) {
  const std::size_t k = text.find("\"" + key + "\": ", at);
  if (k == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + k + key.size() + 4, nullptr);
}

}  // namespace

// A round of the server's own table (round mode, a crowd of three betting
// too): before 22 s the coins stay as the bets left them; at 22 s the own
// labels, the banker's and every user in the user store hold the coins of
// the server's books after its settlement.
TEST_F(DealTest, SettlementAt22SecondsMatchesTheServersBooks) {
  auto peer = Peer("127.0.2.7", "{\"UserMinMoney\": 100}",
                   {"--round", "--bet-s", "4", "--open-s", "25", "--change-s", "5", "--seed", "7", "--money",
                    "100000", "--crowd", "3", "--crowd-chat", "0", "--crowd-banker", "0", "--crowd-move", "0",
                    "--lottery-s", "3600"});
  LogIn("127.0.2.7");
  ASSERT_EQ(form->Deskinfo().State, tsBetting);
  // Two own bets: chip 0 (100) on position 0, chip 1 (1000) on position 2.
  RunTo(plat::GetTickCount64() + 60);
  form->ChipClick(0);
  form->PosClick(0);
  ASSERT_TRUE(PumpUntil([&] { return form->Betting().Pos[0] == 1; }));
  form->ChipClick(1);
  form->PosClick(2);
  ASSERT_TRUE(PumpUntil([&] { return form->Betting().Pos[2] == 1; }));
  EXPECT_EQ(Text("L_Money"), u"98900");
  // The showing phase and every result of the round.
  ASSERT_TRUE(PumpUntil([&] { return form->ShowTime() != 0; }, 15000));
  ASSERT_TRUE(PumpUntil([&] { return !peer->Find({"BOOKS ", "\"why\": \"settled\""}).empty(); }, 5000));
  const std::string round = peer->Find({"ROUND "}).back();
  const std::string books = peer->Find({"BOOKS ", "\"why\": \"settled\""}).back();
  // 262 for each bettor and 263 for the banker.
  std::size_t bettors = 0;
  for (std::size_t at = round.find("\"results\": {"); (at = round.find("\"stake\"", at + 1)) != std::string::npos;)
    ++bettors;
  ASSERT_GE(bettors, 1u);
  ASSERT_TRUE(PumpUntil([&] { return form->OpenList().size() == bettors + 1; }, 5000)) << round;
  ASSERT_LT(plat::GetTickCount64() - form->ShowTime(), 21000u) << "the results came too late to test";
  std::vector<Cardinal> ids = {10001, 20001, 20002, 20003};
  std::map<Cardinal, double> before, after;
  for (Cardinal id : ids) {
    before[id] = form->UserMng().GetUserMoney(id);
    after[id] = JsonNumber(books, books.find("\"" + std::to_string(id) + "\": {"), "coins");
    ASSERT_FALSE(std::isnan(after[id])) << id << " " << books;
  }
  EXPECT_EQ(before[10001], 98900);
  const double bankerCoins = JsonNumber(books, 0, "banker_coins");
  const double ownScore = JsonNumber(round, round.find("\"10001\": {\"stake\""), "score");
  ASSERT_FALSE(std::isnan(ownScore)) << round;
  const UnicodeString bankerBefore = Text("L_BankerMoney");
  Run(form->ShowTime(),
      {{21.9, "before the settlement",
        [&] {
          EXPECT_EQ(Text("L_Money"), u"98900");
          EXPECT_EQ(Text("L_UserMoney"), u"98900");
          EXPECT_EQ(Text("L_BankerMoney"), bankerBefore);
          EXPECT_EQ(Text("L_Score"), u"0");
          EXPECT_FALSE(Visible("Img_OverShow"));
          for (Cardinal id : ids) EXPECT_EQ(form->UserMng().GetUserMoney(id), before[id]) << id;
          EXPECT_EQ(form->OpenList().size(), bettors + 1);
        }},
       {22.1, "after the settlement", [&] {
          EXPECT_EQ(Text("L_Money"), GeneralText(after[10001]));
          EXPECT_EQ(Text("L_UserMoney"), GeneralText(after[10001]));
          EXPECT_EQ(Text("L_BankerMoney"), GeneralText(bankerCoins));
          EXPECT_EQ(Text("L_Score"), GeneralText(ownScore));
          EXPECT_EQ(Text("L_OverUMoney"), u"1100");
          EXPECT_EQ(Text("L_OverUScore"), GeneralText(ownScore - 1100));
          EXPECT_TRUE(Visible("Img_OverShow"));
          for (Cardinal id : ids) EXPECT_EQ(form->UserMng().GetUserMoney(id), after[id]) << id;
          EXPECT_TRUE(form->OpenList().empty());
        }}});
  EXPECT_EQ(Played(u"rilex\\Sound\\openshow.wav"), 1u);
}

// ===== History ===========================================================================

// Each cards message adds the round's codes (1 won with the own bet, 3 lost
// with it, 0 won without, 2 lost without); the strip shows them at the
// banker change, the newest of the 12 entries in its last row (the
// scrolling over them is the table tests' own).
TEST_F(DealTest, HistoryCodesReachTheStripAtTheBankerChange) {
  auto peer = Peer("127.0.2.8", Desk("\"State\": 0"));
  LogIn("127.0.2.8");
  // Ten entries from the server's history message, code k mod 4 at every
  // position of entry k.
  std::string his = "[";
  for (int k = 0; k < 10; ++k) {
    const std::string c = std::to_string(k % 4);
    his += std::string(k ? ", " : "") + "[" + c + ", " + c + ", " + c + ", " + c + "]";
  }
  PushAndWait(*peer, 10, "{\"his\": " + his + "]}", [&] { return form->CHisList().size() == 10; });
  const struct {
    std::array<bool, 4> Bet;
    std::array<int, 4> Win;
    THisList Codes;
  } rounds[] = {
      {{true, false, true, false}, {0, 1, 1, 0}, {{3, 0, 1, 2}}},
      {{false, true, false, true}, {1, 0, 0, 1}, {{0, 3, 2, 1}}},
  };
  for (const auto& r : rounds) {
    PushAndWait(*peer, 51, "{\"state\": 0, \"seconds\": 20}", [&] { return form->Deskinfo().State == tsBetting; });
    for (int p = 0; p < 4; ++p)
      if (r.Bet[static_cast<std::size_t>(p)])
        PushAndWait(*peer, 230, "{\"user\": 10001, \"pos\": " + std::to_string(p) + ", \"amount\": 100.0}",
                    [&] { return form->Betting().Pos[static_cast<std::size_t>(p)] == 1; });
    TDeck d = kDeck;
    for (std::size_t p = 0; p < 4; ++p) d[p].Win = r.Win[p];
    const Int64 row9 = Index("c09");
    Show(*peer, d);
    EXPECT_EQ(form->CHisList().back(), r.Codes);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(form->Betting().Pos[p], 0) << p;
    // Not drawn until the banker change.
    EXPECT_EQ(Index("c09"), row9);
    At(25);
    PushAndWait(*peer, 51, "{\"state\": 2, \"seconds\": 5}", [&] { return form->Deskinfo().State == tsChangeBanker; });
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(Index("c" + std::to_string(p) + "9"), r.Codes.His[static_cast<std::size_t>(p)]) << p;
  }
  ASSERT_EQ(form->CHisList().size(), 12u);
  EXPECT_EQ(form->HisPos(), 11);
  // The strip shows the newest ten: entries 2..11.
  for (int row = 0; row < 10; ++row)
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(Index("c" + std::to_string(p) + std::to_string(row)),
                form->CHisList()[static_cast<std::size_t>(2 + row)].His[static_cast<std::size_t>(p)])
          << "row " << row << " position " << p;
}

// ===== The new banker ====================================================================

// What the new-banker message (27) shows over time: "Img_BankerChange" at
// frame 0, 50 px below its place, opacity 1; another user's: rising and
// fading from 1 s over 1.5 s; the own seat's: frame 2 at 1.5 s, rising and
// fading from 2.5 s; id 0: frame 1 at 1.5 s, the same fade. Every animation
// of the picture is freed when done.
TEST_F(DealTest, NewBankerPictureRisesFadesAndIsFreed) {
  auto peer = Peer("127.0.2.9", Desk("\"State\": 2"));
  LogIn("127.0.2.9");
  TvgVisualObject* pic = O("Img_BankerChange");
  ASSERT_NE(pic, nullptr);
  const Single top = pic->Position()->Y();
  const int children = pic->ChildrenCount();
  const struct {
    const char* Name;
    Cardinal Id;
    const char* Nick;
    Int64 LaterFrame;
    double FadeFrom;
    const char16_t* Notice;  // nullptr: none
  } cases[] = {
      {"another user", 20001, "老王", 0, 1.0, u"[老王]上庄了,让我们给他点颜色看看"},
      {"the own seat", 10001, "我", 2, 2.5, u"你已上庄"},
      {"nobody (the system)", 0, "系统庄家", 1, 2.5, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::size_t noticesBefore = notices.size();
    PushAndWait(*peer, 27,
                "{\"user\": " + std::to_string(c.Id) + ", \"money\": 88888.0, \"nick\": \"" + c.Nick + "\"}",
                [&] { return form->Deskinfo().BankerUserID == c.Id && Text("L_BankerName") == U(c.Nick); });
    const std::uint64_t base = plat::GetTickCount64() - 1;
    const double f = c.FadeFrom;
    Run(base,
        {{0.001, "at once",
          [&] {
            EXPECT_TRUE(pic->Visible());
            EXPECT_EQ(Prop(pic, "v4Index"), 0);
            EXPECT_NEAR(pic->Opacity(), 1, 1e-6);
            EXPECT_NEAR(pic->Position()->Y(), top + 50, 1e-3);
            EXPECT_EQ(Text("L_BankerMoney"), u"88888");
            EXPECT_EQ(Text("L_Index"), u"1");
          }},
         {f - 0.05, "before the fade",
          [&] {
            EXPECT_NEAR(pic->Opacity(), 1, 1e-6);
            EXPECT_NEAR(pic->Position()->Y(), top + 50, 1e-3);
          }},
         {1.45, "before 1.5 s", [&] { EXPECT_EQ(Prop(pic, "v4Index"), 0); }},
         {1.6, "after 1.5 s", [&] { EXPECT_EQ(Prop(pic, "v4Index"), c.LaterFrame); }},
         {f + 0.75, "half way",
          [&] {
            EXPECT_NEAR(pic->Opacity(), 0.5, 0.1);
            EXPECT_NEAR(pic->Position()->Y(), top + 25, 6);
          }},
         {f + 1.6, "faded out and risen",
          [&] {
            EXPECT_NEAR(pic->Opacity(), 0, 1e-6);
            EXPECT_NEAR(pic->Position()->Y(), top, 1e-3);
            EXPECT_EQ(Prop(pic, "v4Index"), c.LaterFrame);
          }},
         {f + 1.8, "freed", [&] { EXPECT_EQ(pic->ChildrenCount(), children); }}});
    std::vector<UnicodeString> added(notices.begin() + static_cast<std::ptrdiff_t>(noticesBefore), notices.end());
    if (c.Notice) {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_NE(added[0].find(c.Notice), std::u16string::npos) << plat::ToUtf8(added[0]);
      EXPECT_NE(added[0].find(u"system.png"), std::u16string::npos);
    } else {
      EXPECT_TRUE(added.empty());
    }
    RunTo(plat::GetTickCount64() + 1000);
  }
  // The seat passed from the user to the system: the button applies again.
  EXPECT_TRUE(O("B_UpDown")->Enabled());
  EXPECT_TRUE(form->BankerChange());
}

// ===== The banker button's throttle ======================================================

// Presses at 0, 2 and 3.5 s: the first and the third reach the server, the
// second only shows "操作太频繁，稍后重试". Each answer is in before the
// next press: a refused application leaves the button applying (21 again),
// an accepted one makes it leave (23).
TEST_F(DealTest, BankerButtonTakesOnePressInThreeSeconds) {
  const struct {
    const char* Name;
    const char* Ip;
    std::vector<std::string> Args;
    const char16_t* Answer;
    unsigned Third;  // the command of the press at 3.5 s
  } cases[] = {
      {"accepted", "127.0.2.10", {}, u"上庄成功！", bull::cmdBankerCancel},
      {"refused: too few coins", "127.0.2.11", {"--round", "--bet-s", "20", "--money", "1000"}, u"上庄失败,金币不足",
       bull::cmdBankerGet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    notices.clear();
    auto peer = Peer(c.Ip, Desk("\"State\": 2"), c.Args);
    LogIn(c.Ip);
    const auto requests = [&] { return peer->Received(bull::cmdBankerGet).size() + peer->Received(bull::cmdBankerCancel).size(); };
    // The loop moves one millisecond per 5 ms of real time while an
    // answer is awaited.
    const auto await = [&](const std::function<bool()>& done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < end) {
        plat::GuiManualLoop().RunFor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return done();
    };
    const std::uint64_t start = plat::GetTickCount64();
    const struct {
      double At;
      std::size_t Requests;  // at the server after the press
      std::size_t Busy;      // throttle notices so far
    } presses[] = {{0, 1, 0}, {2.0, 1, 1}, {3.5, 2, 1}};
    for (const auto& p : presses) {
      SCOPED_TRACE(p.At);
      ASSERT_LE(plat::GetTickCount64(), start + Ms(p.At)) << "the last answer took too long";
      RunTo(start + Ms(p.At));
      form->B_UpDownClick();
      if (p.Requests > requests()) {
        ASSERT_TRUE(WaitReal([&] { return requests() == p.Requests; }));
      } else {
        // Nothing goes out: after a quarter second of real time the server
        // still has only the earlier request.
        WaitReal([] { return false; }, 250);
        EXPECT_EQ(requests(), p.Requests);
      }
      EXPECT_EQ(Noticed(u"操作太频繁，稍后重试"), p.Busy);
      if (p.At == 0) {
        ASSERT_TRUE(await([&] { return Noticed(c.Answer) == 1; }));
      }
    }
    EXPECT_EQ(CountWith(*peer, bull::cmdBankerGet, {kNoErrors}), 1u + (c.Third == bull::cmdBankerGet));
    EXPECT_EQ(CountWith(*peer, bull::cmdBankerCancel, {kNoErrors}), c.Third == bull::cmdBankerCancel ? 1u : 0u);
    // The throttle notice is a plain one.
    for (const auto& n : notices)
      if (n.find(u"操作太频繁") != std::u16string::npos) {
        EXPECT_EQ(n.find(u"system.png"), std::u16string::npos);
      }
    form.reset();
  }
}

// ===== A thousand rounds =================================================================

namespace {

std::vector<Byte> Bytes(const TNetRecord& r) { return {r.Data(), r.Data() + r.Size()}; }

std::vector<Byte> StateMsg(Byte state, Integer seconds) {
  TNetRecord r(12);
  r.U32(0, 51);
  r.U8(4, state);
  r.U32(8, static_cast<Cardinal>(seconds));
  return Bytes(r);
}

std::vector<Byte> BetMsg(Cardinal user, Integer pos, double amount) {
  TNetRecord r(21);
  r.U32(0, 230);
  r.U32(4, user);
  r.U32(8, static_cast<Cardinal>(pos));
  r.F64(12, amount);
  return Bytes(r);
}

// Round n's cards: cells from -1 to 55, niu n mod 13 on a hand that turns
// with the round, positions 1 and 3 winning.
std::vector<Byte> CardsMsg(int n) {
  TNetRecord r(294);
  r.U32(0, 9);
  for (int part = 0; part < 2; ++part)
    for (int h = 0; h < 5; ++h) {
      const std::size_t at = 4 + 145 * static_cast<std::size_t>(part) + 29 * static_cast<std::size_t>(h);
      for (int k = 0; k < 5; ++k)
        r.U32(at + 4 * static_cast<std::size_t>(k), static_cast<Cardinal>((n * 7 + h * 5 + k + part) % 57 - 1));
      r.U8(at + 20, h == 1 || h == 3 ? 1 : 0);
      r.U32(at + 21, static_cast<Cardinal>(h == n % 5 ? n % 13 : (n + h) % 11));
    }
  return Bytes(r);
}

std::vector<Byte> UserOpenMsg(Cardinal user, double stake, double score, double coins) {
  TNetRecord r(32);
  r.U32(0, 262);
  r.U32(4, user);
  r.F64(8, stake);
  r.F64(16, score);
  r.F64(24, coins);
  return Bytes(r);
}

std::vector<Byte> BankerOpenMsg(Cardinal user, double score, double coins) {
  TNetRecord r(24);
  r.U32(0, 263);
  r.U32(4, user);
  r.F64(8, score);
  r.F64(16, coins);
  return Bytes(r);
}

std::vector<Byte> NewBankerMsg(Cardinal user, double coins) {
  TNetRecord r(40);
  r.U32(0, 27);
  r.U32(4, user);
  r.F64(8, coins);
  r.ShortStr(16, 16, "sys");
  return Bytes(r);
}

}  // namespace

// 1,000 rounds of the server's packets (bets of the user and another
// player, cards, phase changes, results, a new banker every tenth round)
// fed straight to the window's dispatcher on the virtual clock (1,000 real
// rounds through the server would take hours: its phases run in real
// time), with betting and banker change of 1 s and showing phases of 25,
// 15 and 5 s in turn: the scene's objects, its animations and the finished
// ones, the running animations, the delayed events, the chips, floating
// numbers and held-back coins are the same after round 1,000 as after
// round 10, and the coins of every round reach the labels.
TEST_F(DealTest, AThousandRoundsLeaveTheSceneFlat) {
  // The delayed sounds are scene animations too: they go to the scene, and
  // the scene to SDL's silent driver.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto peer = Peer("127.0.2.12", Desk("\"State\": 2"));
  LogIn("127.0.2.12");
  form->OnPlay = nullptr;
  // Nobody looks: the hidden window does not paint its scene at every step.
  form->Hide();
  // The server is not needed any more; the heartbeats go nowhere.
  peer.reset();
  TBullDispatcher& d = form->Dispatcher();
  const auto feed = [&](const std::vector<Byte>& m) {
    d.Dispatch(Ip("127.0.2.12"), TNetMng::kServerPort, m.data(), static_cast<Integer>(m.size()));
  };
  const auto run = [](std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); };
  double coins = 1000, system = 1e8;
  // Showing phases of 25 s (the whole timeline), 15 s (the next round comes
  // before the settlement at 22 s) and 5 s (before the first niu display).
  static constexpr std::uint32_t kOpen[3] = {5, 25, 15};
  const auto round = [&](int n) {
    feed(StateMsg(tsBetting, 1));
    run(60);
    feed(BetMsg(10001, n % 4, 10));
    feed(BetMsg(20001, (n + 1) % 4, 100));
    coins -= 10;
    run(940);
    feed(CardsMsg(n));
    const std::uint32_t open = kOpen[n % 3];
    feed(StateMsg(tsOpen, static_cast<Integer>(open)));
    run(500);
    const bool won = n % 4 == 1 || n % 4 == 3;
    coins += won ? 20 : 0;
    system += won ? -10 : 10;
    feed(UserOpenMsg(10001, 10, won ? 20 : 0, coins));
    feed(BankerOpenMsg(0, won ? -10 : 10, system));
    run(open * 1000 - 500);
    feed(StateMsg(tsChangeBanker, 1));
    if (n % 10 == 0) feed(NewBankerMsg(0, system));
    run(1000);
  };
  struct TCount {
    TCensus Scene;
    std::size_t Running, PendingFrees, Events, Chips, Numbers, Open;
  };
  const auto count = [&] {
    TCount c{Census(), vgAniThread() ? vgAniThread()->Count() : 0, vgAniThread() ? vgAniThread()->PendingFrees() : 0,
             static_cast<std::size_t>(form->EventMng().Count()), static_cast<std::size_t>(form->ChipList().Count()),
             static_cast<std::size_t>(form->AniNumMng().Count()), form->OpenList().size()};
    return c;
  };
  const auto started = std::chrono::steady_clock::now();
  for (int n = 1; n <= 10; ++n) round(n);
  const TCount at10 = count();
  for (int n = 11; n <= 1000; ++n) {
    round(n);
    if (HasFatalFailure()) return;
  }
  const TCount at1000 = count();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d rounds in %.1f s real; after round 10: %zu objects, %zu animations (%zu finished), %zu running, "
              "%zu events; after round 1000: %zu objects, %zu animations (%zu finished), %zu running, %zu events\n",
              1000, seconds, at10.Scene.Objects, at10.Scene.Animations, at10.Scene.Finished, at10.Running, at10.Events,
              at1000.Scene.Objects, at1000.Scene.Animations, at1000.Scene.Finished, at1000.Running, at1000.Events);
  constexpr std::size_t kSlack = 4;
  EXPECT_LE(at1000.Scene.Objects, at10.Scene.Objects + kSlack);
  EXPECT_LE(at1000.Scene.Animations, at10.Scene.Animations + kSlack);
  EXPECT_LE(at1000.Scene.Finished, at10.Scene.Finished + kSlack);
  EXPECT_LE(at1000.Running, at10.Running + kSlack);
  EXPECT_LE(at1000.PendingFrees, at10.PendingFrees + kSlack);
  EXPECT_LE(at1000.Events, at10.Events + kSlack);
  EXPECT_EQ(at1000.Chips, 0u);
  EXPECT_EQ(at10.Chips, 0u);
  EXPECT_EQ(at1000.Numbers, 0u);
  EXPECT_EQ(at1000.Open, 0u);
  // The books of the rounds reached the labels.
  EXPECT_EQ(Text("L_Money"), GeneralText(coins));
  EXPECT_EQ(form->UserMng().GetUserMoney(10001), coins);
  EXPECT_EQ(form->CHisList().size(), 1000u);
}

// The lamp-wheel table's draw on the headless backend and the virtual
// clock, against the scripted game server (127.0.0.230-236): the lamp's run
// with its step times, its stop and what it sends, the winner blink, the
// history row, a desk state that moves the stop during the run, the sound
// switch, and a whole round of the server in round mode.
#include <algorithm>
#include <string>
#include <vector>

#include "lsan_fonts.h"  // the table lays out text with pango
#include "table_fixture.h"
#include "wavefile.h"

namespace {

// The cell table the tests give the server: the default rule, except cell
// 0 wins brand 2's big row and cell 7 brand 3's small row.
std::vector<std::pair<int, int>> Cells() {
  std::vector<std::pair<int, int>> c;
  for (int i = 0; i < 32; ++i) c.push_back({i % 4, (i / 4) % 2});
  c[0] = {2, 1};
  c[7] = {3, 0};
  return c;
}

std::string CellsJson() {
  std::string s = "[";
  for (const auto& [b, r] : Cells()) s += (s.size() > 1 ? "," : "") + ("[" + std::to_string(b) + "," + std::to_string(r) + "]");
  return s + "]";
}

// History picture b_r.bmp: one colour of its own.
std::uint32_t HistoryColour(int b, int r) {
  return 0xFF000000u | (std::uint32_t(0x30 + 0x40 * b) << 16) | (std::uint32_t(r ? 0xE0 : 0x20) << 8) | 0x55u;
}

void WriteDrawSkin() {
  WriteStrip("a2.bmp", {0xFFFFFF00u}, 20, 16);
  WriteStrip("mengban.bmp", {0x80FFFFFFu}, 130, 70);
  for (int b = 0; b < 4; ++b)
    for (int r = 0; r < 2; ++r)
      WriteStrip(std::to_string(b) + "_" + std::to_string(r) + ".bmp", {HistoryColour(b, r)}, 30, 30);
}

struct TStep {
  std::uint64_t t;  // ms since the run started
  int pos;          // the cell the step shows
  int phase;        // after the step
  int lamp_x, lamp_y;  // the lamp's centre after the step
};

class PeluDraw : public PeluTable {
 protected:
  void SetUp() override {
    PeluTable::SetUp();
    WriteDrawSkin();
  }
  // Logged in at a server with the tests' cell table, its game information
  // in; the round clock stopped so that only the lamp moves.
  void StartAt(const char* server) {
    StartLoggedIn(server, 10001, {"--cells", CellsJson()});
    ASSERT_TRUE(PumpUntil([&] { return form->Common().CellTable[0].Brand == 2; }));
    form->timer1->SetEnabled(false);
  }
  // Records each lamp step, then lets the table take it.
  void WatchSteps() {
    const TsTimerProc step = form->Tmo->GetOnTimer();
    form->Tmo->SetOnTimer([this, step](TsTimer* t) {
      const int pos = form->LampPos;
      step(t);
      steps.push_back({plat::GetTickCount64() - start, pos, form->Phase, form->Lamp->Left() + form->Lamp->Width() / 2,
                       form->Lamp->Top() + form->Lamp->Height() / 2});
    });
  }
  void Draw(int win, const std::array<Integer, 10>& history) {
    form->Desk.State = 1;
    form->Desk.WinCell = win;
    form->Desk.History = history;
    start = plat::GetTickCount64();
    form->StartDraw();
  }
  // Runs the loop until the lamp stops (at most 40 s of the virtual clock).
  bool RunUntilStopped() {
    auto& loop = plat::GuiManualLoop();
    for (int i = 0; i < 4000 && form->Tmo->GetEnabled(); ++i) loop.RunFor(10);
    return !form->Tmo->GetEnabled();
  }
  // The index of the step on the winning cell after more than 3 s (the
  // last lap begins after it), or -1.
  int LapStart() const {
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (steps[i].phase == 9) return static_cast<int>(i);
    return -1;
  }
  // The first step after which more than 3 s have run.
  std::size_t Past3s() const {
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (steps[i].t + 36 > 3000) return i;
    return steps.size();
  }
  std::size_t Started(const std::string& name) const {
    const auto& s = form->Wave()->Started();
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), name));
  }
  // The commands of 150025, 15005 and 15011 the server got, in order.
  std::vector<std::string> DrawRequests() {
    std::vector<std::string> out;
    for (const auto& l : peer->Find({"RECV {\"cmd\": "}))
      for (const char* c : {"150025", "15005", "15011"})
        if (l.rfind(std::string("RECV {\"cmd\": ") + c + ",", 0) == 0) out.push_back(c);
    return out;
  }

  std::vector<TStep> steps;
  std::uint64_t start = 0;
};

}  // namespace

// From cell 0 to cell 0: steps at intervals of 300 (the first two), then 256
// ... 36; steps of
// 36 ms until the lamp stands on cell 0 after 3 s; then exactly 32 steps,
// the interval growing by 18 each step from 54 (the step that stops sets
// the 612th), ending on cell 0. Every step
// centres the lamp on its track point. The stop sends 150025, 15005 and
// 15011 once, in this order, plays "KaiJiang" and shows the history.
TEST_F(PeluDraw, FromCellZeroToCellZeroTheLampSpeedsUpRunsAndTakesOneLastSlowingLap) {
  StartAt("127.0.0.230");
  WatchSteps();
  ASSERT_EQ(form->LampPos, 0);
  const std::size_t gotos = Started("Goto");
  Draw(0, {1, 2, 3, 4, 5, 6, 8, 9, 10, 7});
  EXPECT_TRUE(form->Lamp->Visible());
  ASSERT_TRUE(RunUntilStopped());

  ASSERT_EQ(steps.size(), 97u);  // two laps at speed, the third from 64 slowing
  std::vector<std::uint64_t> gaps = {steps[0].t};
  for (std::size_t i = 1; i < steps.size(); ++i) gaps.push_back(steps[i].t - steps[i - 1].t);
  // the first step keeps 300 (phase 0 only turns into 1), then 256 .. 36
  const std::vector<std::uint64_t> speeding = {300, 300, 256, 212, 168, 124, 80, 36};
  EXPECT_EQ(std::vector<std::uint64_t>(gaps.begin(), gaps.begin() + 8), speeding);
  const int lap = LapStart();
  ASSERT_EQ(lap, 64);
  for (int i = 8; i <= lap + 1; ++i) EXPECT_EQ(gaps[static_cast<std::size_t>(i)], 36u) << i;
  // the lap starts on the first pass over cell 0 with more than 3 s run
  EXPECT_EQ(steps[64].pos, 0);
  EXPECT_GT(steps[64].t + 36, 3000u);
  EXPECT_LE(steps[32].t + 36, 3000u);
  for (int j = 2; j <= 32; ++j) EXPECT_EQ(gaps[static_cast<std::size_t>(lap + j)], 36u + 18u * (j - 1)) << j;
  EXPECT_EQ(gaps.back(), 612u - 18u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].pos, static_cast<int>(i % 32));
    const TLampPoint& p = form->Common().LampPath[static_cast<std::size_t>(steps[i].pos)];
    EXPECT_EQ(steps[i].lamp_x, p.X);
    EXPECT_EQ(steps[i].lamp_y, p.Y);
  }
  EXPECT_EQ(steps.back().pos, 0);
  EXPECT_EQ(form->Tmo->GetInterval(), 150u);
  EXPECT_FALSE(form->Common().Drawing);
  EXPECT_EQ(Started("Goto") - gotos, steps.size());
  EXPECT_EQ(Started("KaiJiang"), 1u);
  EXPECT_TRUE(form->ClockTens->Visible());

  // 15005 once after the login, then the stop's three
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdWinnersReq, 1, 5000, [] { Tick(); }));
  PumpFor(300);
  EXPECT_EQ(DrawRequests(), (std::vector<std::string>{"15005", "150025", "15005", "15011"}));

  // the history row: the leftmost picture is the last record's (cell 7,
  // brand 3 small: "3_0.bmp"), each the brand and row of its cell
  const auto cells = Cells();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int cell = form->Desk.History[static_cast<std::size_t>(9 - i)];
    const auto [b, r] = cells[static_cast<std::size_t>(cell)];
    TD2_Image* h = form->HistoryImages[static_cast<std::size_t>(i)];
    EXPECT_EQ(h->Left(), 25 + 32 * i);
    EXPECT_EQ(h->Top(), 581);
    EXPECT_EQ(h->Bitmap().PixelS(5, 5), HistoryColour(b, r));
  }
  EXPECT_EQ(form->HistoryImages[0]->Bitmap().PixelS(5, 5), HistoryColour(3, 0));
}

// Cell 0 wins brand 2's big row: the highlight blinks at (377, 181), shown
// on ticks 1, 3 .. 13 and hidden on the others, 14 ticks of 200 ms; then
// the timer is off and the highlight hidden.
TEST_F(PeluDraw, TheWinningAreaBlinksSevenTimesInTwoPointEightSeconds) {
  StartAt("127.0.0.231");
  std::vector<std::pair<std::uint64_t, bool>> ticks;
  std::uint64_t stopped = 0;
  const TsTimerProc blink = form->Timer_Mengban->GetOnTimer();
  form->Timer_Mengban->SetOnTimer([&](TsTimer* t) {
    blink(t);
    ticks.push_back({plat::GetTickCount64() - stopped, form->Mengban->Visible()});
  });
  const TsTimerProc step = form->Tmo->GetOnTimer();
  form->Tmo->SetOnTimer([&](TsTimer* t) {
    step(t);
    if (!form->Tmo->GetEnabled()) stopped = plat::GetTickCount64();
  });
  Draw(0, {});
  ASSERT_TRUE(RunUntilStopped());
  EXPECT_TRUE(form->Timer_Mengban->GetEnabled());
  plat::GuiManualLoop().RunFor(3000);
  ASSERT_EQ(ticks.size(), 14u);
  int shows = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks[i].first, 200u * (i + 1));
    EXPECT_EQ(ticks[i].second, i % 2 == 0 && i < 13);
    shows += ticks[i].second && (i == 0 || !ticks[i - 1].second);
  }
  EXPECT_EQ(shows, 7);
  EXPECT_EQ(form->Mengban->Left(), 377);
  EXPECT_EQ(form->Mengban->Top(), 181);
  EXPECT_FALSE(form->Timer_Mengban->GetEnabled());
  EXPECT_FALSE(form->Mengban->Visible());
  EXPECT_EQ(form->BlinkCount, 0);
}

// A desk state that arrives during the run names another cell: the lamp
// stops on that one, at most 64 steps (to the cell, then one lap) after 3 s
// have passed and the cell is known; each stop is sent once.
TEST_F(PeluDraw, ADeskStateDuringTheRunMovesTheStop) {
  StartAt("127.0.0.232");
  WatchSteps();
  struct TCase {
    int first, moved_at, moved_to;
  } cases[] = {{5, 40, 20}, {5, 75, 31}, {12, 90, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moved_at);
    steps.clear();
    Draw(c.first, {});
    auto& loop = plat::GuiManualLoop();
    for (int i = 0; i < 4000 && steps.size() < static_cast<std::size_t>(c.moved_at) && form->Tmo->GetEnabled(); ++i)
      loop.RunFor(1);
    ASSERT_TRUE(form->Tmo->GetEnabled());
    PushTo(kesh::cmdDeskState, "{\"state\": 1, \"remain\": 0, \"win\": " + std::to_string(c.moved_to) + "}");
    ASSERT_TRUE(PumpUntil([&] { return form->Desk.WinCell == c.moved_to; }));
    ASSERT_TRUE(form->Tmo->GetEnabled());
    const std::size_t known = steps.size();
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(steps.back().pos, c.moved_to);
    EXPECT_LE(steps.size() - 1 - std::max(Past3s(), known), 64u);
    plat::GuiManualLoop().RunFor(3000);  // the blink ends
  }
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdDrawDone, 3, 5000, [] { Tick(); }));
  PumpFor(300);
  EXPECT_EQ(peer->Received(kesh::cmdDrawDone).size(), 3u);
}

// A history picture that is missing leaves its image as it was; the others
// load (through the path's doubled backslash).
TEST_F(PeluDraw, AMissingHistoryPictureKeepsItsImage) {
  StartAt("127.0.0.233");
  form->Desk.History = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // brand 1 small
  form->ShowHistory();
  for (TD2_Image* h : form->HistoryImages) EXPECT_EQ(h->Bitmap().PixelS(5, 5), HistoryColour(1, 0));
  fs::remove(AppDir() / "pelu" / "skin" / "2_0.bmp");
  form->Desk.History = {2, 2, 2, 2, 2, 2, 2, 2, 3, 2};  // brand 2 small, missing; one of brand 3 small
  form->ShowHistory();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(form->HistoryImages[static_cast<std::size_t>(i)]->Bitmap().PixelS(5, 5),
              i == 1 ? HistoryColour(3, 0) : HistoryColour(1, 0))
        << i;
  EXPECT_GE(QzCount("history picture missing"), 1u);
}

// With the sound switched off a lamp step still stops "Goto" and plays
// nothing; "BeiJing" stops at the switch and plays again when it is on.
TEST_F(PeluDraw, SoundOffStopsTheTonesAndTheBackground) {
  plat::WaveData w;
  w.channels = 1;
  w.sampleRate = 8000;
  w.bitsPerSample = 16;
  w.samples.assign(8000, 1000);
  const char* files[] = {"GameStart1.wav", "GameStart2.wav", "GameStart3.wav", "game01.wav",
                         "bet.wav",        "timer_over.wav", "ALARM5.WAV",     "Default.wav"};
  fs::create_directories(AppDir() / "pelu" / "sound");
  for (const char* f : files) ASSERT_TRUE(plat::SaveWaveFile((AppDir() / "pelu" / "sound" / f).string(), w));
  StartAt("127.0.0.234");
  plat::SoundOutput& mixer = *form->Mixer();
  TKeshWave& wave = *form->Wave();
  ASSERT_TRUE(mixer.State(wave.Voice("BeiJing")).playing);
  EXPECT_TRUE(form->B_SoundOff->Visible());
  EXPECT_FALSE(form->B_SoundOn->Visible());
  EXPECT_EQ(form->B_SoundOff->Left(), 164);
  EXPECT_EQ(form->B_SoundOff->Top(), 62);
  form->B_SoundOff->Click();
  EXPECT_FALSE(form->Common().SoundOn);
  EXPECT_FALSE(mixer.State(wave.Voice("BeiJing")).playing);
  EXPECT_TRUE(form->B_SoundOn->Visible());
  EXPECT_FALSE(form->B_SoundOff->Visible());
  mixer.Play(wave.Voice("Goto"));  // a tone still sounding from before
  const std::size_t started = wave.Started().size();
  Draw(3, {});
  plat::GuiManualLoop().RunFor(300);
  EXPECT_EQ(form->LampPos, 1);  // one step taken
  EXPECT_FALSE(mixer.State(wave.Voice("Goto")).playing);
  EXPECT_EQ(wave.Started().size(), started);
  form->B_SoundOn->Click();
  EXPECT_TRUE(form->Common().SoundOn);
  EXPECT_TRUE(mixer.State(wave.Voice("BeiJing")).playing);
  EXPECT_TRUE(form->B_SoundOff->Visible());
  EXPECT_FALSE(form->B_SoundOn->Visible());
  form->Tmo->SetEnabled(false);
  for (const char* f : files) fs::remove(AppDir() / "pelu" / "sound" / f);
}

// A round of the server in round mode: a bet on the area the seed's first
// cell wins, the draw's desk state with the last ten cells, the lamp's run
// to that cell, the stop's requests and their answers: the game
// information reloads the history row, the winners list names the user
// and the winners line shows it.
TEST_F(PeluDraw, ARoundOfTheServerIsDrawnAndItsWinnerScrolls) {
  StartLoggedIn("127.0.0.236", 10001,
                {"--round", "--first-ms", "4000", "--bet-ms", "4000", "--confirm-s", "1", "--draw-ms", "60000",
                 "--seed", "20"});
  ASSERT_TRUE(PumpUntil([&] { return form->Common().CellTable[1].Brand == 1; }));
  form->BetClick(5);  // the seed's first cell, 9, wins brand 1's small row
  ASSERT_TRUE(PumpUntil([&] { return form->OwnNums[5]->Value() == 1000; }));
  ASSERT_TRUE(PumpUntil([&] { return form->Desk.State == 1; }, 15000));
  const kesh::TKeshDesk desk = form->Desk;
  EXPECT_EQ(desk.WinCell, 9);
  EXPECT_EQ(desk.History[9], 9) << "the drawn cell is the last of the ten";
  for (const Integer c : desk.History) EXPECT_TRUE(c >= 0 && c < 32) << c;
  // the round clock starts the lamp; the virtual clock runs it to the end
  auto& loop = plat::GuiManualLoop();
  for (int i = 0; i < 4000 && !form->Tmo->GetEnabled(); ++i) loop.RunFor(10);
  ASSERT_TRUE(form->Tmo->GetEnabled());
  ASSERT_TRUE(RunUntilStopped());
  EXPECT_EQ(form->LampPos, 9);
  ASSERT_TRUE(PumpUntil([&] { return form->Common().Winners[0].Amount > 0; }));
  EXPECT_EQ(Utf8Of(form->Common().Winners[0].Name), "user10001");
  EXPECT_EQ(form->Common().Winners[0].Amount, 5000);
  EXPECT_TRUE(form->MarqueeTimer->GetEnabled());
  loop.RunFor(50);
  EXPECT_EQ(Utf8Of(form->L_Marquee->Caption), "user10001 赚了 5000");
  EXPECT_EQ(peer->Received(kesh::cmdDrawDone).size(), 1u);
  EXPECT_EQ(peer->Received(kesh::cmdWinnersReq).size(), 1u);
  for (int i = 0; i < 10; ++i) {
    const auto c = form->Common().CellTable[static_cast<std::size_t>(desk.History[static_cast<std::size_t>(9 - i)])];
    EXPECT_EQ(form->HistoryImages[static_cast<std::size_t>(i)]->Bitmap().PixelS(5, 5), HistoryColour(c.Brand, c.Row))
        << i;
  }
}

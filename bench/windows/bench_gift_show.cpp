// The gift show queue: 100 gifts of 99 queued at once in a room whose step is
// ten pictures a line, then shown tick by tick as the view's 30 ms timer
// does (one line of one gift per tick, 1,000 ticks), with headless windows
// and views on the manual loop. The anchor hands the very same lines (the
// HTML the view produced, taken from the view's page with its file
// addresses turned back into "{APPDIR}" references, as the view hands them
// on) to the public view's AddContent, one a tick. Each tick is timed with the loop pass that gives
// the line to the page; the mean per tick is printed in microseconds beside
// the 30 ms tick, and "ratio gift_show_tick <ours / AddContent>" (goal: at
// most 1.5).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uGiftShowMng.h"
#include "uRoom3VclView.h"
#include "uRoomFormSkinMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmHall.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"
#include "webview_headless.h"
#include "window.h"
#include "room_packet.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr Cardinal kOwn = 10001, kGiver = 20001, kReceiver = 20002;
constexpr Cardinal kGift = 5;
constexpr int kGifts = 100, kCount = 99;
constexpr Byte kStepTen = 1;
constexpr double kTickUs = 30000;

using roompacket::Pk;

// The client as the room window sees it: a scratch copy of the built
// program folder, the session, the data module and the hall with its room
// window, on the manual loop and the virtual clock, headless.
class TGiftBench {
 public:
  TGiftBench() {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetupFonts();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    plat::SetShellBackend(&plat::RecordingShellBackend());
    plat::HeadlessDialogBackend().SetScreenWidth(1366);
    plat::headless::SetScreen({0, 0, 1366, 768}, {0, 0, 1366, 738});
    char tmpl[] = "/tmp/dunso-bench-gifts-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
    FDir = tmpl;
    fs::copy(fs::path(DUNSO_BUILD_DIR) / "app", FDir, fs::copy_options::recursive);
    std::ofstream(FDir / "Config" / "server.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Server0><Name value=\"一线\"/><host "
           "value=\"127.0.0.1\"/></Server0>\n</root>\n";
    const std::string app = FDir.string() + "/";
    ::setenv("DUNSO_APPDIR", app.c_str(), 1);
    plat::ClearPathCache();
    FSession = std::make_unique<TCommon>(app);
    Common = FSession.get();
    FData = std::make_unique<Tdm>(*FSession);
    dm = FData.get();
    TCommon& c = *FSession;
    c.CurLine = c.ConfigMng->Lines[0];
    c.UserID = kOwn;
    TRoomUserInfo me = User(kOwn, "小明");
    me.Write(c.MyUser);
    FHall = std::make_unique<TfrmHall>(nullptr);
    TUserMng& users = FHall->UserMng();
    users.Add(me);
    users.Add(User(kGiver, "送花的人"));
    users.Add(User(kReceiver, "主播"));
    const std::span<Byte> img(c.DbConfig);
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 1);
    TGiftInfo g;
    g.Id = static_cast<Word>(kGift);
    g.Name.Set("玫瑰");
    g.UnitName.Set("朵");
    g.Write(img.subspan(dbconfig::kGifts.Offset + 4, TGiftInfo::Size));
    Room().Tables().Gifts.LoadFromImage(c.DbConfig);
    c.CurRoom[TGiftShowMng::kStepAt] = kStepTen;
  }
  ~TGiftBench() {
    FHall.reset();
    HallWindows() = THallWindows{};
    dm = nullptr;
    FData.reset();
    Common = nullptr;
    FSession.reset();
    plat::SetShellBackend(nullptr);
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  TfrmRoomForm& Room() { return FHall->RoomForm(); }
  const fs::path& Folder() const { return FDir; }
  TRoom3VclView& View() { return Room().View(); }
  TvgWeb& Pub() { return *Room().Skin().Web_Pub; }
  // The public view's page.
  plat::HeadlessWebView& Page() {
    std::vector<plat::Control*> todo{Pub().BaseObj()};
    while (!todo.empty()) {
      plat::Control* c = todo.back();
      todo.pop_back();
      if (!c) continue;
      if (auto* web = dynamic_cast<plat::WebControl*>(c)) return dynamic_cast<plat::HeadlessWebView&>(web->View());
      todo.insert(todo.end(), c->Controls().begin(), c->Controls().end());
    }
    throw std::runtime_error("a chat panel without its view");
  }
  void Dispatch(const std::vector<Byte>& p) { Room().DoPack(0, 0, p.data(), static_cast<Integer>(p.size())); }
  static void Tick() { plat::GuiManualLoop().RunFor(1); }
  // The queue filled; the timer is left off, the ticks are run by hand.
  void Fill() {
    for (int i = 0; i < kGifts; ++i)
      Dispatch(Pk(41003, 93).U32(12, kGiver).U32(16, kReceiver).U32(20, kGift).U32(24, kCount).U32(28, kCount).b);
    View().GiftShowTimer().SetEnabled(false);
  }

 private:
  static TRoomUserInfo User(Cardinal id, const char* nick) {
    TRoomUserInfo u;
    u.UserID = id;
    u.NickName.Set(nick);
    u.HeaderIndex = 1001;
    u.UserType = 2;
    return u;
  }

  fs::path FDir;
  std::unique_ptr<TCommon> FSession;
  std::unique_ptr<Tdm> FData;
  std::unique_ptr<TfrmHall> FHall;
};

// The lines the view produced (each page append is one line), without the
// wrapper the view puts round every append; the anchor's input.
std::vector<UnicodeString> g_lines;
std::vector<double> g_ours, g_anchor;  // microseconds per tick, per repetition

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_GiftShowTicks(benchmark::State& state) {
  TGiftBench bench;
  for (auto _ : state) {
    bench.Fill();
    const std::size_t before = bench.Page().AppendedLog().size();
    double total = 0;
    int ticks = 0;
    while (bench.View().GiftShow().Count() > 0) {
      const auto t0 = Clock::now();
      bench.View().OnGiftShowTimer();
      TGiftBench::Tick();
      total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      ++ticks;
    }
    const auto& log = bench.Page().AppendedLog();
    if (ticks != kGifts * 10 || log.size() - before != static_cast<std::size_t>(ticks)) {
      state.SkipWithError("not one line a tick");
      break;
    }
    if (g_lines.empty()) {
      const std::string files = "file://" + plat::ResolvePath(bench.Folder().string()) + "/";
      for (std::size_t i = before; i < log.size(); ++i) {
        std::string l = log[i].substr(5, log[i].size() - 11);  // "<div>" ... "</div>"
        for (std::size_t at = l.find(files); at != std::string::npos; at = l.find(files, at))
          l.replace(at, files.size(), "{APPDIR}/");
        g_lines.push_back(plat::FromUtf8(l));
      }
    }
    state.SetIterationTime(total / 1e6);
    g_ours.push_back(total / ticks);
  }
}
BENCHMARK(BM_GiftShowTicks)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_AddContentTicks(benchmark::State& state) {
  if (g_lines.empty()) {
    state.SkipWithError("no lines of the view to hand on");
    return;
  }
  TGiftBench bench;
  for (auto _ : state) {
    const std::size_t before = bench.Page().AppendedLog().size();
    double total = 0;
    for (const UnicodeString& l : g_lines) {
      const auto t0 = Clock::now();
      bench.Pub().AddContent(l);
      TGiftBench::Tick();
      total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    if (bench.Page().AppendedLog().size() - before != g_lines.size()) {
      state.SkipWithError("not one line a tick");
      break;
    }
    state.SetIterationTime(total / 1e6);
    g_anchor.push_back(total / static_cast<double>(g_lines.size()));
  }
}
BENCHMARK(BM_AddContentTicks)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  if (!g_ours.empty() && !g_anchor.empty()) {
    const double ours = Median(g_ours), anchor = Median(g_anchor);
    std::printf("gift_show: %d gifts of %d at ten a line, %zu ticks: %.1f us per tick (AddContent of the same line "
                "%.1f us) beside the %.0f us tick\n",
                kGifts, kCount, g_lines.size(), ours, anchor, kTickUs);
    std::printf("ratio gift_show_tick %.3f\n", ours / anchor);
  }
  return 0;
}

// Opening the room: from the room login answer 30102 leaving the room
// server until the room window's full frame is on the screen (the window
// standing, the welcome line drawn in the private view and the own entry
// line in the public view), against a bare window of the same size and place
// with two WebKit views at the views' places, each loading a one-line
// document, timed from its exec. Both are watched from outside by the same
// screen probes.
//
// The room window is made with the hall and shown when the room login goes
// out, so its views are loaded before the answer comes; the anchor timed
// from its exec also starts its program, its window and its web processes.
// A second anchor is timed like the room: its window already up with both
// views holding the empty chat document, from the moment it is told to load
// the two lines ("ratio room_open_warm").
//
// The answer leaves the scripted room server right after it records the
// login request (its "RECV" line for 30101 in room.log); the benchmark reads
// the log as it is written and starts the clock when that line appears, so
// the file's own delay (well under a millisecond) counts for the client.
//
// The client runs on the local platform (scripts/local-platform), which
// binds fixed loopback addresses: run this under an own network namespace
// (unshare -rn, with lo up) when other programs may use them. Needs an X
// server: without DISPLAY it starts its own Xvfb as wide as the middle room
// skin, so that the window opens at the skin's size. Prints
// "ratio room_open <x>" and "ratio room_open_warm <x>".
#include <benchmark/benchmark.h>

#include "roomBench.h"
#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";

// The anchor's two documents: the chat views' base document with the
// welcome line and an entry line, in the form the views are given them
// (the message templates turned into HTML, one <div> a line).
constexpr const char* kHead = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
constexpr const char* kPrivateLine =
    "<div><span style=\"font-family:宋体; font-size:9;color:#808080\">(12:00:00) </span>"
    "<span style=\"font-family:宋体; font-size:9;color:#000000\"><img src=\"icon/Sys2.gif\" /></span>"
    "<span style=\"font-family:宋体; font-size:10;color:#c05800\">欢迎<a hideFocus style= \"outline:none;\" "
    "href=\"UserID:10001\">user10001(10001)</a>来到本房间，祝您玩得开心！</span></div>";
constexpr const char* kPublicLine =
    "<div><span style=\"font-family:宋体; font-size:9;color:#808080\">(12:00:00) </span>"
    "<span style=\"font-family:宋体; font-size:9;color:#008000\"><img src=\"icon/Sys4.gif\" /><img "
    "src=\"icon/u_2.gif\" title=\"会员\"/>会员 <a hideFocus style= \"outline:none;\" href=\"UserID:10001\">"
    "user10001(10001)</a> 进入了房间 </span><span style=\"font-family:宋体; font-size:9;color:#0000ff\"></span></div>";

void BM_RoomOpen(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  for (auto _ : state) {
    Platform p;
    std::string why = IntoRoom501(d, p, DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, kApp);
    LogWatch room(p.RoomLog());
    if (why.empty() && !WaitFor([&] { return room.Seen("\"cmd\": 30101,"); }, 20, std::chrono::microseconds(200)))
      why = "no room login";
    const auto t0 = Clock::now();
    if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60)) why = "the room did not show its frame";
    const auto t1 = Clock::now();
    p.Stop();
    if (!EndRun(state, d, g, why, t0, t1)) break;
  }
  XCloseDisplay(d);
}

void BM_BareRoomOpen(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const ScratchFolder dir("dunso_bare_room");
  std::ofstream(dir / "private.html") << kHead << kPrivateLine << "</body></html>";
  std::ofstream(dir / "public.html") << kHead << kPublicLine << "</body></html>";
  BareRoom bare(BARE_PROGRAM, g, dir / "private.html", dir / "public.html", kApp);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string why = bare.Start(false) ? "" : "the anchor did not start";
    if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60)) why = "the bare room did not show its frame";
    const auto t1 = Clock::now();
    bare.Stop();
    if (!EndRun(state, d, g, why, t0, t1)) break;
  }
  XCloseDisplay(d);
}

// Both views blank: the window and its views are there, no line yet.
bool ViewsBlank(Display* d, const RoomGeo& g) {
  for (const Rect& v : {g.priv, g.pub}) {
    const std::vector<unsigned> px = Grab(d, FirstLine(v));
    if (px.empty()) return false;
    for (unsigned p : px)
      if (!Near(p, 0xffffff, 12)) return false;
  }
  return true;
}

void BM_BareRoomOpenWarm(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const ScratchFolder dir("dunso_bare_room_warm");
  std::ofstream(dir / "empty.html") << kHead << "</body></html>";
  std::ofstream(dir / "private.html") << kHead << kPrivateLine << "</body></html>";
  std::ofstream(dir / "public.html") << kHead << kPublicLine << "</body></html>";
  BareRoom bare(BARE_PROGRAM, g, dir / "empty.html", dir / "empty.html", kApp);
  const std::string load = "load private " + (dir / "private.html").string() + "\nload public " +
                           (dir / "public.html").string() + "\n";
  for (auto _ : state) {
    std::string why = bare.Start(true) ? "" : "the anchor did not start";
    if (why.empty() && !WaitFor([&] { return ViewsBlank(d, g); }, 60)) why = "the bare room did not come up";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto t0 = Clock::now();
    if (why.empty() && !bare.Send(load)) why = "the anchor took no command";
    if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60)) why = "the bare room did not show its lines";
    const auto t1 = Clock::now();
    bare.Stop();
    if (!EndRun(state, d, g, why, t0, t1)) break;
  }
  XCloseDisplay(d);
}

BENCHMARK(BM_RoomOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRoomOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRoomOpenWarm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  RunWithRatios(argc, argv,
                {{"room_open", {"BM_RoomOpen/iterations:1/manual_time", "BM_BareRoomOpen/iterations:1/manual_time"}},
                 {"room_open_warm",
                  {"BM_RoomOpen/iterations:1/manual_time", "BM_BareRoomOpenWarm/iterations:1/manual_time"}}});
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}

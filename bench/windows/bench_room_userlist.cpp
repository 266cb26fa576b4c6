// A large user list in the room: 1,000 users of which 500 belong to a group
// whose entries are announced (group 2 of the room image, "会员"; the others
// are guests, group 1, not announced), from the list leaving the room server
// until the public view shows the last entry line, against the same 500
// lines loaded into the anchor's public view in one webkit_web_view_load_html.
//
// A user list message holds at most 90,900 bytes on the wire (101 chunks of
// 900), so the 1,000 records (129 bytes each) go as two user lists of 500,
// one right after the other, pushed through the room control FIFO; each
// leaves the server before its "SENT" line is written to room.log, and the
// clock starts when the first of the two lines appears. The last announced
// user's nickname is a row of full blocks: its line shows a solid bar, which
// no other line does; the clock stops when the bar is on the screen.
//
// Same platform, namespace and screen notes as bench_room_open. Prints
// "ratio room_userlist <x>".
#include <benchmark/benchmark.h>

#include <cstdint>

#include "roomBench.h"
#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";
constexpr int kUsers = 1000, kPerList = 500, kFirstId = 30000;
const std::string kBar = "██████████";  // ten full blocks: 30 bytes, the nickname field's room

bool Announced(int i) { return i % 2 == 1; }  // the last user is one

std::string Nick(int i) { return i == kUsers - 1 ? kBar : "u" + std::to_string(kFirstId + i); }

// A user list (31012) of users [from, to): 12-byte head, count, 129-byte records.
std::string UserList(int from, int to) {
  std::string m(14 + 129 * static_cast<std::size_t>(to - from), '\0');
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) m[at + b] = static_cast<char>((v >> (8 * b)) & 0xff);
  };
  u32(0, 31012);
  u32(8, 501);
  m[12] = static_cast<char>((to - from) & 0xff);
  m[13] = static_cast<char>((to - from) >> 8);
  for (int i = from; i < to; ++i) {
    const std::size_t r = 14 + 129 * static_cast<std::size_t>(i - from);
    u32(r, static_cast<std::uint32_t>(kFirstId + i));
    const std::string nick = Nick(i);
    m[r + 4] = static_cast<char>(nick.size());
    m.replace(r + 5, nick.size(), nick);
    m[r + 35] = static_cast<char>(1001 & 0xff);  // face number
    m[r + 36] = static_cast<char>(1001 >> 8);
    m[r + 37] = static_cast<char>(Announced(i) ? 2 : 1);  // user group
  }
  return m;
}

std::string ControlLine(const std::string& msg) {
  static const char* hex = "0123456789abcdef";
  std::string line = "{\"push\": \"raw\", \"hex\": \"";
  for (unsigned char c : msg) {
    line += hex[c >> 4];
    line += hex[c & 15];
  }
  return line + "\"}\n";
}

// The anchor's 500 lines in the chat views' base document and line form
// (the entry template turned into HTML, one <div> a line), the newest at the
// bottom of the view as a chat view scrolls to it (here without a script:
// the lines stand on the bottom edge).
std::string AnchorLines() {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
      "<div style=\"position:absolute;left:8px;right:8px;bottom:8px\">";
  for (int i = 0; i < kUsers; ++i) {
    if (!Announced(i)) continue;
    const std::string id = std::to_string(kFirstId + i);
    html += "<div><span style=\"font-family:宋体; font-size:9;color:#808080\">(12:00:00) </span>"
            "<span style=\"font-family:宋体; font-size:9;color:#008000\"><img src=\"icon/Sys4.gif\" /><img "
            "src=\"icon/u_2.gif\" title=\"会员\"/>会员 <a hideFocus style= \"outline:none;\" href=\"UserID:" +
            id + "\">" + Nick(i) + "(" + id +
            ")</a> 进入了房间 </span><span style=\"font-family:宋体; font-size:9;color:#0000ff\"></span></div>";
  }
  return html + "</div></body></html>";
}

void BM_RoomUserList(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const std::string lines = ControlLine(UserList(0, kPerList)) + ControlLine(UserList(kPerList, kUsers));
  const Rect pub = Inset(g.pub, 2);
  for (auto _ : state) {
    Platform p;
    std::string why = IntoRoom501(d, p, DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, kApp);
    LogWatch room(p.RoomLog());
    if (why.empty() && !WaitFor([&] { return room.Seen("\"cmd\": 31022,") && FrameUp(d, g); }, 60))
      why = "the room did not open";
    if (why.empty()) why = ClosePrivateMic(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the start-up lines settle
    if (why.empty() && BarShown(d, pub)) why = "a bar in the public view before the list";
    room.Mark();
    if (why.empty() && !p.Push(lines)) why = "the control FIFO took no lines";
    if (why.empty() && !WaitFor([&] { return room.Seen("SENT {\"push\": \"raw\""); }, 20, std::chrono::microseconds(200)))
      why = "the room server sent no list";
    const auto t0 = Clock::now();
    if (why.empty() && !WaitFor([&] { return BarShown(d, pub); }, 120, std::chrono::milliseconds(1)))
      why = "the last entry line did not show";
    const auto t1 = Clock::now();
    p.Stop();
    if (!EndRun(state, d, g, why, t0, t1)) break;
  }
  XCloseDisplay(d);
}

void BM_BareRoomUserList(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const ScratchFolder dir("dunso_bare_userlist");
  std::ofstream(dir / "one.html") << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div>"
                                     "<span style=\"font-family:宋体; font-size:9;color:#008000\">user10001(10001) "
                                     "进入了房间 </span></div></body></html>";
  std::ofstream(dir / "lines.html") << AnchorLines();
  BareRoom bare(BARE_PROGRAM, g, dir / "one.html", dir / "one.html", kApp);
  const std::string load = "load public " + (dir / "lines.html").string() + "\n";
  for (auto _ : state) {
    if (!AnchorLinesRun(state, d, g, bare, load, "the bare room did not show its frame")) break;
  }
  XCloseDisplay(d);
}

BENCHMARK(BM_RoomUserList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRoomUserList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  RunWithRatios(argc, argv,
                {{"room_userlist",
                  {"BM_RoomUserList/iterations:1/manual_time", "BM_BareRoomUserList/iterations:1/manual_time"}}});
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}

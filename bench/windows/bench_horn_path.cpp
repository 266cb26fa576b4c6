// The loudspeaker path: 1,000 loudspeaker lines (20107, as sent from
// another room by the room's owner) pushed by the room server one right
// after the other, from the control line leaving for the server until the
// room's loudspeaker bar web_Horn shows the last line, against the same
// lines' HTML handed to the same kind of view at the bar's place (the anchor
// windows_bare_chatview: the views' settings and the client's append call)
// one per 1 ms tick, which is the rate the client's views take lines over
// from its network side.
//
// The last line's text is a row of full blocks in a larger size: its line
// shows a solid bar, which no other line does; the clock stops when the bar
// is on the screen. Both runs are on the same Xvfb screen at the same
// places (bench_room_open's notes). Prints "ratio horn_path <x>", the lines
// a second of both runs (their lines/s counter) and the bound the 1 ms tick
// sets (1,000 a second).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "roomBench.h"
#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";
constexpr int kLines = 1000;
constexpr int kSender = 10002;  // the demo room's owner
const std::string kSenderName = "房主小李";
// The bar is black text; the badges and bands of other lines are not.
constexpr long kBarColour = 0x000000;
const std::string kBar = "██████";
const std::string kText = "第{i}条：大家好，欢迎来到直播间";

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string BarHtml() { return "<span style=\"font-size:21px\">" + kBar + "</span>"; }

// The control lines: the first lines as one burst, the bar line behind it
// once the client has acknowledged every line of the burst (a line resent
// after the bar would push it out of the low bar's sight).
std::string ControlLines() {
  const std::string head = "{\"push\": \"horn\", \"from\": " + std::to_string(kSender) + ", \"name\": " +
                           JsonString(kSenderName) + ", \"type\": 10, \"kind\": 0, ";
  return head + "\"acked\": true, \"count\": " + std::to_string(kLines - 1) + ", \"html\": " + JsonString(kText) +
         "}\n" + head + "\"html\": " + JsonString(BarHtml()) + "}\n";
}

// The anchor's line i as the client's bar holds it (the template
// "xiaolaba_s" filled): the loudspeaker's picture, the sender, the text,
// the time.
std::string AnchorLine(int i) {
  const bool last = i == kLines;
  std::string text = kText;
  text.replace(text.find("{i}"), 3, std::to_string(i));
  const std::string id = std::to_string(kSender);
  return "<span style=\"font-family:宋体; font-size:12px;color:#000000\"><img src=\"icon/x_s.gif\"> </span>"
         "<span style=\"font-family:宋体; font-size:12px;color:#0055cc;font-weight:bold\">"
         "<img src=\"icon/u_10.gif\"><a hidefocus=\"\" style=\"outline:none;\" href=\"UserID:" +
         id + "\">" + kSenderName + "(" + id + ")</a>：</span>"
         "<span style=\"font-family:宋体; font-size:13px;color:#000000\">" + (last ? BarHtml() : text) +
         "</span><span style=\"font-family:宋体; font-size:12px;color:#808080\"> (12:00:00)</span>";
}

// A base document with a style sheet of the application folder and one
// first line; on white paper, which the frame probe looks for.
std::string AnchorDocument(const std::string& sheet) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src file:; style-src file: 'unsafe-inline'; script-src 'none'; object-src 'none'; "
         "frame-src 'none'; form-action 'none'; base-uri 'none'\"><style>" +
         ReadAll(FindNoCase(FindNoCase(kApp, "config"), sheet)) +
         " body { background-color: #ffffff; }</style></head><body><div><span style=\"font-family:宋体; "
         "font-size:9pt; color:#008000\">欢迎 user10001(10001) 来到本房间</span></div></body></html>";
}

// The bar's place on the screen.
bool HornPlace(Display* d, const RoomGeo& g, Rect& horn) {
  const fs::path ui = FindNoCase(kApp / "skin" / "ui", RoomSkinName(DisplayWidth(d, DefaultScreen(d))));
  auto places = SkinLayout(DUNSO_SOURCE_DIR, ui, g.win.w, g.win.h, {"web_Horn"});
  if (!places.count("web_Horn")) return false;
  horn = Offset(places["web_Horn"], g.win);
  return true;
}

void BM_HornPath(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  Rect hornRect;
  if (!HornPlace(d, g, hornRect)) {
    state.SkipWithError("no web_Horn in the room skin");
    XCloseDisplay(d);
    return;
  }
  const PushedLines what{ControlLines(), "SENT {\"push\": \"horn\"", "a bar in web_Horn before the lines",
                         "the last loudspeaker line did not show", kBarColour};
  const Rect horn = Inset(hornRect, 2);
  for (auto _ : state) {
    if (!PushedLinesRun(state, d, g, horn, what, DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, kApp)) break;
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsRate);
  }
  XCloseDisplay(d);
}

void BM_BareHornPath(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  RoomGeo bare = g;
  if (!HornPlace(d, g, bare.pub)) {
    state.SkipWithError("no web_Horn in the room skin");
    XCloseDisplay(d);
    return;
  }
  const ScratchFolder dir("dunso_bare_hornpath");
  std::ofstream(dir / "doc.html") << AnchorDocument("view.css");
  std::ofstream(dir / "horn.html") << AnchorDocument("view_xlb.css");
  {
    std::ofstream feed(dir / "lines.html");
    for (int i = 1; i <= kLines; ++i) feed << AnchorLine(i) << "\n";
  }
  BareRoom anchor(BARE_PROGRAM, bare, dir / "doc.html", dir / "horn.html", kApp);
  const std::string feed = "feed " + (dir / "lines.html").string() + "\n";
  for (auto _ : state) {
    if (!AnchorLinesRun(state, d, bare, anchor, feed, "the anchor did not show its frame", kBarColour)) break;
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsRate);
  }
  XCloseDisplay(d);
}

BENCHMARK(BM_HornPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHornPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  RunWithRatios(argc, argv,
                {{"horn_path", {"BM_HornPath/iterations:1/manual_time", "BM_BareHornPath/iterations:1/manual_time"}}});
  std::printf("bound horn_path 1000 lines/s (one line per 1 ms tick; each run's rate is its lines/s)\n");
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}

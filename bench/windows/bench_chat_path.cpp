// The chat path: 2,000 public chat lines (33001 from the room's owner to
// everybody) pushed by the room server one right after the other, from the
// control line leaving for the server until the public view shows the last
// line, against the same lines' HTML handed to the same kind of view (the
// anchor windows_bare_chatview: the chat views' settings, base document and
// style sheet, the client's append call) one per 1 ms tick, which is the
// rate the client's views take lines over from its network side.
//
// The last line's text is a row of full blocks in a larger size: its line
// shows a solid bar, which no other line does; the clock stops when the bar
// is on the screen. Both runs are on the same Xvfb screen at the same
// places (bench_room_open's notes). Prints "ratio chat_path <x>", the
// lines a second of both runs (their lines/s counter) and the bound the
// 1 ms tick sets (1,000 a second).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../../tests/client/core/netpeer.h"
#include "roomBench.h"
#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";
constexpr int kLines = 2000;
constexpr int kSender = 10002;  // the demo room's owner, in the user list
// The bar is black text; the badges and bands of other lines are not.
constexpr long kBarColour = 0x000000;
const std::string kBar = "██████████";

// The chat XML of line i (1-based): a numbered text, the last a bar.
std::string ChatXml(int i) {
  const bool last = i == kLines;
  return "<?xml version=\"1.0\" encoding=\"gb2312\"?><Chat><0 Class=\"TEXT\" Text=\"" +
         (last ? kBar : "第" + std::to_string(i) + "行：大家好，今天的节目很精彩") +
         "\" FontName=\"宋体\" FontSize=\"" + (last ? "16" : "10") +
         "\" FontColor=\"#000000\" FontIsBold=\"0\"/></Chat>";
}

// The control lines: the first lines as one burst, the bar line behind it
// once the client has acknowledged every line of the burst (a line the
// client's socket dropped comes again later, and it must not come after
// the bar and push it out of sight).
std::string ControlLines() {
  std::string xml = ChatXml(1);
  const std::string one = "第1行";
  xml.replace(xml.find(one), one.size(), "第{i}行");
  return "{\"push\": \"chat_burst\", \"acked\": true, \"count\": " + std::to_string(kLines - 1) + ", \"from\": " +
         std::to_string(kSender) + ", \"target\": 0, \"text\": " + JsonText(xml) + "}\n" +
         "{\"push\": \"chat\", \"from\": " + std::to_string(kSender) + ", \"target\": 0, \"text\": " +
         JsonText(ChatXml(kLines)) + "}\n";
}

// The anchor's line i as the client's public view holds it (the chat
// template "chat_normal" filled and the chat XML turned into HTML): the
// time, the sender to everybody, the text.
std::string AnchorLine(int i) {
  const bool last = i == kLines;
  const std::string text = last ? kBar : "第" + std::to_string(i) + "行：大家好，今天的节目很精彩";
  const std::string id = std::to_string(kSender);
  return "<div><span style=\"font-family:宋体; font-size:9;color:#808080\">(12:00:00) </span>"
         "<span style=\"font-family:宋体; font-size:9;color:#0000ff\"><img src=\"icon/Sys3.gif\">"
         "<img src=\"icon/u_10.gif\" title=\"房主\"><a hidefocus=\"\" style=\"outline:none;\" href=\"UserID:" +
         id + "\">房主小李(" + id +
         ")</a> 对 <a hidefocus=\"\" style=\"outline:none;\" href=\"UserID:0\">大家</a> 说：</span>"
         "<span style=\"font-family:宋体; font-size:10;color:#000000\"><span style=\"font-family:宋体; font-size:" +
         (last ? "21px" : "12px") + ";color:#000000\">" + text + "</span></span></div>";
}

// The chat base document with the view style sheet and one first line.
std::string AnchorDocument() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src file:; style-src file: 'unsafe-inline'; script-src 'none'; object-src 'none'; "
         "frame-src 'none'; form-action 'none'; base-uri 'none'\"><style>" +
         ReadAll(FindNoCase(FindNoCase(kApp, "config"), "view.css")) +
         "</style></head><body><div><span style=\"font-family:宋体; font-size:9pt; color:#008000\">"
         "欢迎 user10001(10001) 来到本房间</span></div></body></html>";
}

void BM_ChatPath(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const PushedLines what{ControlLines(), "SENT {\"push\": \"chat\"", "a bar in the public view before the chat",
                         "the last chat line did not show", kBarColour};
  const Rect pub = Inset(g.pub, 2);
  for (auto _ : state) {
    if (!PushedLinesRun(state, d, g, pub, what, DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, kApp)) break;
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsRate);
  }
  XCloseDisplay(d);
}

void BM_BareChatPath(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  const ScratchFolder dir("dunso_bare_chatpath");
  std::ofstream(dir / "doc.html") << AnchorDocument();
  {
    std::ofstream feed(dir / "lines.html");
    for (int i = 1; i <= kLines; ++i) feed << AnchorLine(i) << "\n";
  }
  BareRoom bare(BARE_PROGRAM, g, dir / "doc.html", dir / "doc.html", kApp);
  const std::string feed = "feed " + (dir / "lines.html").string() + "\n";
  for (auto _ : state) {
    if (!AnchorLinesRun(state, d, g, bare, feed, "the anchor did not show its frame", kBarColour)) break;
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsRate);
  }
  XCloseDisplay(d);
}

BENCHMARK(BM_ChatPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareChatPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  RunWithRatios(argc, argv,
                {{"chat_path", {"BM_ChatPath/iterations:1/manual_time", "BM_BareChatPath/iterations:1/manual_time"}}});
  std::printf("bound chat_path 1000 lines/s (one line per 1 ms tick; each run's rate is its lines/s)\n");
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}

// The table's chat: 1,000 chat lines pushed by the scripted bull-game
// server (52, from the own user, 999 of text then one whose text is a row
// of full blocks in a larger size) to the table logged in there, from the
// push until the table's chat view "W_Chat" shows the last line on the
// screen: its solid black bar, which no other line has, seen on the X
// server in the view's rectangle.
//
// Anchor: a bare GTK window at the view's place and of its size holding a
// WebKit view, given the same HTML set once with webkit_web_view_load_html
// (the chat document with the view's style sheet and the body the table's
// view held at the end of its run, scrolled to its end once loaded, as the
// table's view keeps itself), timed from the call until the bar shows the same
// way.
//
// Needs a display; without one the program runs itself under xvfb-run.
// Prints "ratio hornfray_chat <x>".
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "../../tests/client/core/netpeer.h"
#include "gtkBenchStart.h"
#include "hornBench.h"
#include "v4RatioReporter.h"
#include "vg_vclhosts.h"
#include "webview.h"
// Last: Xlib's macros would clash with the names of the headers above.
#include "roomBench.h"

// chat_body.cpp
void ChatBodyHtml(TvgVclWeb& Panel, std::function<void(Utf8String)> Done);

namespace {

using Clock = std::chrono::steady_clock;
using roombench::Rect;

constexpr int kLines = 1000;
constexpr const char* kServer = "127.0.0.79";
const std::string kBar = "██████";

std::string ChatXml(const std::string& text, int size) {
  return "<?xml version=\"1.0\" encoding=\"gb2312\"?><Chat><0 Class=\"TEXT\" Text=\"" + text +
         "\" FontName=\"宋体\" FontSize=\"" + std::to_string(size) +
         "\" FontColor=\"#000000\" FontIsBold=\"0\"/></Chat>";
}

Display* g_display = nullptr;

// Runs the loop until the bar shows in the rectangle of the screen (looked
// at about every millisecond); false after the seconds.
bool UntilBar(const Rect& r, double Seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(Seconds);
  auto next = Clock::now();
  while (Clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (Clock::now() >= next) {
      if (roombench::BarShown(g_display, r, 48, 8, 0x000000)) return true;
      next = Clock::now() + std::chrono::milliseconds(1);
    } else {
      g_usleep(100);
    }
  }
  return false;
}

void RunLoopFor(double Seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(Seconds);
  while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE) || (g_usleep(500), true);
}

// The view's rectangle on the screen, inside its frame.
Rect ViewOnScreen(GtkWidget* top, TvgVisualObject* view) {
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
  const TvgRect r = view->AbsoluteRect();
  return roombench::Inset({x + int(r.Left), y + int(r.Top), int(r.Right - r.Left), int(r.Bottom - r.Top)}, 2);
}

// What the table's run leaves for the anchor.
std::string g_body;
Rect g_view;

bool TableRun(benchmark::State& state, std::string& why) {
  TNetPeer peer("bull_server.py", {"--bind", kServer, "--user", "10001", "--password", "pw"});
  if (peer.Port() <= 0) {
    why = "the bull-game server did not start";
    return false;
  }
  const std::string line = std::to_string(inet_addr(kServer)) + "|0|10001|pw";
  auto form = std::make_unique<TfrmMainForm>(std::vector<Utf8String>{line}, [] {});
  form->OnPlay = [](const UnicodeString&, Single, bool) {};
  form->ShowMain();
  const auto t_login = Clock::now();
  while (form->UserID() == 0 && Clock::now() - t_login < std::chrono::seconds(10))
    g_main_context_iteration(nullptr, FALSE) || (g_usleep(500), true);
  GtkWidget* top = hornbench::ShownToplevel(hornbench::kTableW, hornbench::kTableH);
  auto* web = dynamic_cast<TvgWeb*>(form->SkinMng().W_Chat);
  if (form->UserID() == 0 || !top || !web || !web->Obj()) {
    why = form->UserID() == 0 ? "no login answer" : "no table window or chat view";
    return false;
  }
  // The welcome lines settle.
  RunLoopFor(1.5);
  const Rect view = ViewOnScreen(top, web);
  if (roombench::BarShown(g_display, view, 48, 8, 0x000000)) {
    why = "a bar in the chat view before the lines";
    return false;
  }
  const std::string burst = "{\"push\": 52, \"fields\": {\"sender\": 10001, \"text\": " +
                      JsonText(ChatXml("大家好，今天的牌很好", 10)) + "}, \"repeat\": " +
                      std::to_string(kLines - 1) + ", \"pace\": 50}";
  const std::string last =
      "{\"push\": 52, \"fields\": {\"sender\": 10001, \"text\": " + JsonText(ChatXml(kBar, 16)) + "}}";
  const auto t0 = Clock::now();
  peer.Control(burst);
  peer.Control(last);
  const bool shown = UntilBar(view, 60);
  const auto t1 = Clock::now();
  if (!shown) {
    why = "the last chat line did not show";
    return false;
  }
  state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  // Every line reached the view; its body is the anchor's.
  RunLoopFor(0.5);
  bool done = false;
  ChatBodyHtml(*web->Obj(), [&](Utf8String html) {
    g_body = std::move(html);
    done = true;
  });
  const auto t_html = Clock::now();
  while (!done && Clock::now() - t_html < std::chrono::seconds(10)) g_main_context_iteration(nullptr, TRUE);
  std::size_t lines = 0;
  for (auto at = g_body.find("大家好"); at != std::string::npos; at = g_body.find("大家好", at + 1)) ++lines;
  std::fprintf(stderr, "table: %zu of %d lines in the view, %zu bytes of body\n", lines + 1, kLines,
               g_body.size());
  if (lines + 1 < kLines) {
    why = "lines are missing from the view";
    return false;
  }
  g_view = view;
  form.reset();
  hornbench::Settle();
  RunLoopFor(0.5);
  return true;
}

void BM_Ours_Chat(benchmark::State& state) {
  hornbench::UseBuiltAppFolder();
  for (auto _ : state) {
    std::string why;
    if (!TableRun(state, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
}

// ---- the anchor --------------------------------------------------------------------------

std::string AnchorDocument() {
  const std::string css = roombench::ReadAll(plat::ResolvePath(std::u16string_view(u"rilex\\skin\\view.css")));
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>" + css +
         "</style></head><body onload=\"window.scrollTo(0, document.body.scrollHeight)\">" + g_body +
         "</body></html>";
}

void BM_WebKit_Chat(benchmark::State& state) {
  if (g_body.empty()) {
    state.SkipWithError("no table run to take the HTML from");
    return;
  }
  const std::string doc = AnchorDocument();
  const std::string base = "file://" + std::string(DUNSO_BUILD_DIR) + "/app/";
  for (auto _ : state) {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_move(GTK_WINDOW(w), g_view.x, g_view.y);
    gtk_window_set_default_size(GTK_WINDOW(w), g_view.w, g_view.h);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(w), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<html><body></body></html>", base.c_str());
    gtk_widget_show_all(w);
    RunLoopFor(1.5);
    std::string why;
    if (roombench::BarShown(g_display, g_view, 48, 8, 0x000000)) why = "a bar in the anchor's view before the lines";
    const auto t0 = Clock::now();
    if (why.empty()) webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), doc.c_str(), base.c_str());
    if (why.empty() && !UntilBar(g_view, 60)) why = "the anchor did not show the last line";
    const auto t1 = Clock::now();
    gtk_widget_destroy(w);
    hornbench::Settle();
    RunLoopFor(0.5);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

BENCHMARK(BM_Ours_Chat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WebKit_Chat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_HORNFRAY_CHAT_XVFB")) return 0;
  XSetErrorHandler(roombench::PassOverXError);
  g_display = XOpenDisplay(nullptr);
  if (!g_display) return 1;
  const int rc = RunWithRatios(argc, argv,
                               {{"hornfray_chat", {"BM_Ours_Chat/iterations:1/manual_time",
                                                   "BM_WebKit_Chat/iterations:1/manual_time"}}});
  XCloseDisplay(g_display);
  return rc;
}

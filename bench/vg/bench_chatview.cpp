// 2,000 chat template lines until drawn (a script round trip that reads the
// layout after the last append):
//  (a) queued within one tick of the chat view's driver and appended in one
//      call, against the same lines given to WebKit at once as a whole
//      document (webkit_web_view_load_html);
//  (b) one line per flush, against their text appended to a bare
//      GtkTextView, scrolled down after each line.
// Needs a display; without one the program runs itself under xvfb-run.
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "gfx.h"
#include "gtkBenchStart.h"
#include "loop.h"
#include "text.h"
#include "uChatXml.h"
#include "uv4XmlFunc.h"
#include "v4RatioReporter.h"
#include "vg_webfunc.h"
#include "webview.h"
#include "window.h"

namespace fs = std::filesystem;

namespace {

// Chat lines go through the chat view's queue into a web page, and the time is taken until the
// page answers a script that reads its height. Everything asynchronous is made to look synchronous
// by PumpUntil, which turns the GUI loop until a flag or an empty queue shows that the step is
// over. The anchors feed comparable lines to a bare WebKit view and a bare GtkTextView. The pages
// refer to a picture in a temporary folder, which is made on first use and removed at the end of
// main.
constexpr int kLines = 2000;

// The process id in the name keeps runs at the same time apart. The path has no trailing slash, so
// callers that need a folder prefix add one.
const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("bench_chatview_" + std::to_string(::getpid()));
    fs::create_directories(d / "Emotion");
    plat::TBitmap32 b(16, 16);
    b.Clear(0xffff8000u);
    (void)plat::WriteFileBytes((d / "Emotion" / "Smile.png").string(), plat::EncodePng(b));
    return d;
  }();
  return dir;
}

// The body is converted to HTML once and reused, so the per-line cost is only the new id and the
// joining of strings.
UnicodeString Line(int i) {
  static const UnicodeString body = [] {
    TChatFont font;
    font.Name = u"宋体";
    return XmlFunc.XmlToHtmlS(ChatXmlWrite(
        font, {{TChatPieceKind::Text, u"你好，这是一行聊天 hello"}, {TChatPieceKind::Pic, u"{APPDIR}Emotion\\Smile.png"}}));
  }();
  return u"<a href=\"UserID:" + plat::FromUtf8(std::to_string(i)) + u"\">某人</a>: " + body;
}

// The timer's callback is empty: its ticks only keep the loop turning while it waits. It is
// stopped afterwards, or each of the thousands of calls would leave one running. There is no
// timeout, so a condition that never comes true waits for ever.
void PumpUntil(const std::function<bool()>& done) {
  plat::Loop& loop = plat::GuiLoop();
  const plat::TimerId tick = loop.StartTimer(1, [] {});
  loop.RunUntil(done);
  loop.StopTimer(tick);
}

// Reading offsetHeight forces the page to finish its layout before it can answer. The callback
// writes to locals by reference, so the function must not return before it has run.
std::string RoundTrip(plat::WebView& v) {
  std::string out;
  bool done = false;
  v.ProbeForTest("return String(document.body.offsetHeight);", [&](Utf8String s) {
    out = s;
    done = true;
  });
  PumpUntil([&] { return done; });
  return out;
}

struct ChatView {
  // Declared before f, so it is destroyed after it; f is given only a raw pointer to the view.
  std::unique_ptr<plat::WebView> view = plat::WebView::Create(plat::WebProfile::Chat, Folder().string() + "/");
  TWebFunc f;
  ChatView() {
    f.Init(view.get());
    PumpUntil([&] { return view->DocumentReady(); });
  }
  // Called while timing is paused; waiting for the page's answer keeps the clearing out of the
  // measured part.
  void Reset() {
    f.Clear();
    RoundTrip(*view);
  }
};

void BM_ChatView_OneTick(benchmark::State& st) {
  ChatView cv;
  for (auto _ : st) {
    st.PauseTiming();
    cv.Reset();
    st.ResumeTiming();
    // The loop is not turned between these calls, so the lines gather in the queue before the
    // first flush.
    for (int i = 0; i < kLines; ++i) cv.f.AddContent(Line(i));
    PumpUntil([&] { return cv.f.QueueLength() == 0; });
    // An empty queue does not yet show that the page is laid out; the round trip waits for that.
    benchmark::DoNotOptimize(RoundTrip(*cv.view));
  }
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
  if (ev == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
}

// The flag is set even when the script fails and there is no value, so the waiting loop still
// ends.
void OnEvaluated(GObject* src, GAsyncResult* res, gpointer data) {
  JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
  if (v) g_object_unref(v);
  *static_cast<bool*>(data) = true;
}

void BM_WebKit_LoadHtml(benchmark::State& st) {
  // The document has no folder of its own when loaded from a string, so the base address supplies
  // one.
  const std::string base = plat::FileUrlOfFolder(Folder().string() + "/");
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
  for (int i = 0; i < kLines; ++i)
    html += "<div>" + ExpandAppDirRefs(plat::ToUtf8(Line(i)), Folder().string() + "/") + "</div>";
  html += "</body></html>";
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // An offscreen window gives the view a size and a mapped parent without showing anything.
  GtkWidget* holder = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(holder), 400, 300);
  gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(view));
  gtk_widget_show_all(holder);
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &loaded);
  for (auto _ : st) {
    // Left true from the previous load, the flag would end the next wait at once.
    loaded = false;
    webkit_web_view_load_html(view, html.c_str(), base.c_str());
    PumpUntil([&] { return loaded; });
    bool done = false;
    webkit_web_view_evaluate_javascript(view, "String(document.body.offsetHeight)", -1, nullptr, nullptr, nullptr,
                                        OnEvaluated, &done);
    PumpUntil([&] { return done; });
  }
  // Destroys the view with its window while loaded, which the signal handler points to, is still
  // in scope.
  gtk_widget_destroy(holder);
}

void BM_ChatView_LinePerFlush(benchmark::State& st) {
  ChatView cv;
  for (auto _ : st) {
    st.PauseTiming();
    cv.Reset();
    st.ResumeTiming();
    for (int i = 0; i < kLines; ++i) {
      cv.f.AddContent(Line(i));
      // Waiting here for the queue to empty gives each line a flush of its own; the layout is read
      // back only once, after the last line.
      PumpUntil([&] { return cv.f.QueueLength() == 0; });
    }
    benchmark::DoNotOptimize(RoundTrip(*cv.view));
  }
  // The count is taken per iteration and divided by the time: 2000 lines in 4 seconds show as 500.
  st.counters["lines_per_s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextView_LinePerAppend(benchmark::State& st) {
  GtkWidget* holder = gtk_offscreen_window_new();
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* text = gtk_text_view_new();
  gtk_window_set_default_size(GTK_WINDOW(holder), 400, 300);
  gtk_container_add(GTK_CONTAINER(scroll), text);
  gtk_container_add(GTK_CONTAINER(holder), scroll);
  gtk_widget_show_all(holder);
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  for (auto _ : st) {
    gtk_text_buffer_set_text(buf, "", 0);
    for (int i = 0; i < kLines; ++i) {
      const std::string l = "某人: 你好，这是一行聊天 hello " + std::to_string(i) + "\n";
      GtkTextIter end;
      gtk_text_buffer_get_end_iter(buf, &end);
      gtk_text_buffer_insert(buf, &end, l.c_str(), -1);
      gtk_text_buffer_get_end_iter(buf, &end);
      // Handling the pending events after this call lets the new line be measured and the
      // scrolling happen before the next line is added.
      gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(text), &end, 0, FALSE, 0, 0);
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
  }
  st.counters["lines_per_s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
  gtk_widget_destroy(holder);
}

// Real time is used because WebKit does much of its work in other processes, which this one's CPU
// time would miss. The settings also add "/iterations:3/real_time" to the name that main looks up.
BENCHMARK(BM_ChatView_OneTick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WebKit_LoadHtml)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ChatView_LinePerFlush)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TextView_LinePerAppend)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Has to come before anything touches GTK or Folder; on false the program ends without running a
  // benchmark.
  if (!GtkBenchStart(argc, argv, "BENCH_CHATVIEW_XVFB")) return 0;
  const int rc = RunWithRatios(argc, argv,
                               {{"chatview_one_tick_vs_load_html", {"BM_ChatView_OneTick/iterations:3/real_time",
                                                                    "BM_WebKit_LoadHtml/iterations:3/real_time"}},
                                {"chatview_line_per_flush_vs_textview",
                                 {"BM_ChatView_LinePerFlush/iterations:1/real_time",
                                  "BM_TextView_LinePerAppend/iterations:1/real_time"}}});
  std::error_code ec;
  // Runs after the last benchmark because the pages load the picture from here. The error code
  // overload keeps a failed removal from throwing.
  fs::remove_all(Folder(), ec);
  return rc;
}

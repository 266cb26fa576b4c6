// Opening the hall: from the Enter that sends an accepted login to the hall
// window showing both of its web pages drawn (the green group page and the
// yellow room list), against a bare window with two WebKit views at the same
// places loading the same two pages from the same kind of server, timed from
// its exec. Both are watched from outside by screen probes, one pixel inside
// each page. Then the proportional set size of each (the program and every
// process under it, the web processes included) a second after loading.
//
// The client runs on the local platform (scripts/local-platform: the
// scripted hall and room servers and the pages on the line addresses), which
// binds loopback addresses: run this under an own network namespace. Needs
// an X server: without DISPLAY it starts its own Xvfb (1280 x 800). Prints
// "ratio hall_open <x>" and "ratio hall_memory <x>".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using xbench::ChildEnv;
using xbench::PssKb;
using xbench::TreePssKb;
using xbench::Tree;
using xbench::Comm;
using xbench::Stop;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHallW = 960, kHallH = 640;
constexpr int kLoginW = 360, kLoginH = 272;
// One pixel inside each page, clear of the pages' link blocks.
constexpr int kGroupX = 10 + 110, kGroupY = 236 + 300;
constexpr int kRoomListX = 240 + 600, kRoomListY = 44 + 400;
constexpr unsigned kGreen = 0x2e8b57, kYellow = 0xf0c040;
constexpr const char* kPagesHost = "127.0.0.21";
constexpr int kPagesPort = 8021;
// The query the hall puts after both page addresses for 10001 / secret.
constexpr const char* kQuery = "?UserID=10001&UserPass=5ebe2294ecd0e0f08eab7690d2a6ee69&Hide=0";

std::vector<double> g_pss[2];  // kB per run: the client, the bare web views
std::string g_counted[2];      // the processes counted in the last run of each

bool Near(unsigned rgb, unsigned want) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (rgb >> shift) & 0xff, b = (want >> shift) & 0xff;
    if (std::abs(a - b) > 12) return false;
  }
  return true;
}

unsigned RootPixel(Display* d, int x, int y) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  const unsigned long p = XGetPixel(img, 0, 0);
  unsigned rgb = 0;
  const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
  for (unsigned long m : masks) {
    int shift = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      ++shift;
    }
    rgb = (rgb << 8) | static_cast<unsigned>(((p >> shift) & m) * 255 / (m ? m : 1));
  }
  XDestroyImage(img);
  return rgb;
}

// Both pages drawn in a hall-sized window at the screen's corner (the hall
// maximised) or in its middle.
bool PagesUp(Display* d) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int origins[2][2] = {{0, 0}, {(sw - kHallW) / 2, (sh - kHallH) / 2}};
  for (const auto& o : origins) {
    if (Near(RootPixel(d, o[0] + kGroupX, o[1] + kGroupY), kGreen) &&
        Near(RootPixel(d, o[0] + kRoomListX, o[1] + kRoomListY), kYellow))
      return true;
  }
  return false;
}

bool WaitFor(const std::function<bool()>& cond, double seconds, std::chrono::microseconds step) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(step);
  }
  return false;
}

std::size_t Count(const fs::path& file, const std::string& piece) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

void Key(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void Type(Display* d, const char* text) {
  for (const char* c = text; *c; ++c) Key(d, static_cast<KeySym>(*c));  // digits and small letters
}

void WaitScreenClear(Display* d) {
  WaitFor([&] { return !PagesUp(d); }, 10, std::chrono::milliseconds(5));
}

void BM_HallOpen(benchmark::State& state) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    const fs::path work = fs::temp_directory_path() / ("dunso_hall_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path logs = work / "logs";
    const pid_t platform =
        xbench::StartLocalPlatform(DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, (work / "run").string(), logs.string());
    if (platform < 0) {
      fs::remove_all(work);
      state.SkipWithError("the local platform did not start");
      break;
    }
    auto abandon = [&](const char* why) {
      Stop(platform, 20);
      fs::remove_all(work);
      state.SkipWithError(why);
    };
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    const int lx = (sw - kLoginW) / 2 + kLoginW / 2, ly = (sh - kLoginH) / 2 + 20;
    if (!WaitFor([&] { return RootPixel(d, lx, ly) != 0; }, 40, std::chrono::milliseconds(20)) ||
        !WaitFor([&] { return Count(logs / "hall.log", "\"cmd\": 49001") >= 2; }, 10,
                 std::chrono::milliseconds(20))) {
      abandon("no login window or no line probes");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Type(d, "10001");
    Key(d, XK_Down);
    Type(d, "secret");
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, enter, True, CurrentTime);
    XTestFakeKeyEvent(d, enter, False, CurrentTime);
    XFlush(d);
    const auto t0 = Clock::now();
    const bool up = WaitFor([&] { return PagesUp(d); }, 60, std::chrono::microseconds(500));
    const auto t1 = Clock::now();
    if (!up) {
      abandon("the hall did not show both pages");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pid_t client = 0;
    for (pid_t p : Tree(platform))
      if (Comm(p) == "dunso") client = p;
    if (client) g_pss[0].push_back(TreePssKb(client, g_counted[0]));
    // The platform hands the signal on to the client and ends with it.
    Stop(platform, 30);
    if (client && kill(client, 0) == 0) Stop(client);
    WaitScreenClear(d);
    fs::remove_all(work);
  }
  XCloseDisplay(d);
}

bool PortOpen(const char* host, int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &a.sin_addr);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

void BM_BareWebViews(benchmark::State& state) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  // The pages served the way the local platform serves them.
  const pid_t server = fork();
  if (server == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string pages = std::string(DUNSO_SOURCE_DIR) + "/tests/peers/pages";
    const std::string port = std::to_string(kPagesPort);
    execlp("python3", "python3", "-m", "http.server", "--bind", kPagesHost, "--directory", pages.c_str(),
           port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!WaitFor([] { return PortOpen(kPagesHost, kPagesPort); }, 20, std::chrono::milliseconds(20))) {
    Stop(server);
    XCloseDisplay(d);
    state.SkipWithError("the page server did not start");
    return;
  }
  const std::string base = "http://" + std::string(kPagesHost) + ":" + std::to_string(kPagesPort) + "/";
  const std::string group = base + "group.html" + kQuery, rooms = base + "hall.html" + kQuery;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      ChildEnv();
      execl(BARE_PROGRAM, BARE_PROGRAM, group.c_str(), rooms.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const bool up = WaitFor([&] { return PagesUp(d); }, 60, std::chrono::microseconds(500));
    const auto t1 = Clock::now();
    if (!up) {
      Stop(pid);
      state.SkipWithError("the bare web views did not show both pages");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g_pss[1].push_back(TreePssKb(pid, g_counted[1]));
    Stop(pid);
    WaitScreenClear(d);
  }
  Stop(server);
  XCloseDisplay(d);
}

BENCHMARK(BM_HallOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWebViews)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1;
  const char* disp = std::getenv("DISPLAY");
  if (!disp || !*disp) xvfb = xbench::StartXvfb("1280x800x24");
  RunWithRatios(argc, argv,
                {{"hall_open", {"BM_HallOpen/iterations:1/manual_time", "BM_BareWebViews/iterations:1/manual_time"}}});
  const double ours = Median(g_pss[0]), anchor = Median(g_pss[1]);
  if (ours > 0 && anchor > 0) {
    std::printf("pss kB: hall %.0f (%s), bare web views %.0f (%s)\n", ours, g_counted[0].c_str(), anchor,
                g_counted[1].c_str());
    std::printf("ratio hall_memory %.3f\n", ours / anchor);
  }
  if (xvfb > 0) Stop(xvfb);
  return 0;
}

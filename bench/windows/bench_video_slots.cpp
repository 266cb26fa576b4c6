// Live video in the three microphone slots: the client in room 501 on the
// local platform, the three slots fed 320x240 at 25 frames a second by
// medl-send (users 20001-20003 through the platform's relays), against a
// bare loop in the same run (windows_bare_video) receiving the same streams,
// decoding them with the codec library (libavcodec, yuvcast) and painting
// each frame with cairo into a window of a slot's video size. Over ten
// seconds it takes each program's CPU seconds per second (from /proc) and
// the distinct frames each client slot painted per second (the frame
// number the stream draws into its picture's top rows, read off the screen
// every few milliseconds). Prints "ratio video_slots_cpu <client / bare>"
// and the frames per slot a second (goal: at least 19, the skin's 50 ms
// tick allowing 20).
//
// Binds the local platform's fixed loopback addresses: run it under an own
// network namespace (unshare -rn, with lo up) when other programs may use
// them. Needs an X server: without DISPLAY it starts its own Xvfb.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "roomBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";
constexpr int kSeconds = 10;
// The slot layout's video object inside a slot (skin/ui/VideoForm.xml).
constexpr int kInL = 4, kInT = 22, kInR = 4, kInB = 28;
// The local platform's relays of the three public microphones on its room
// address (AV_PORTS in scripts/local-platform); the platform itself streams
// 20001 on the first.
const char* const kRelayHost = "127.0.0.31";
constexpr int kRelayPorts[3] = {7201, 7202, 7203};
constexpr int kUsers[3] = {20001, 20002, 20003};

double g_clientCpu = 0, g_bareCpu = 0;

// A program with its standard input on a pipe (closed: it ends) and its
// output read line by line.
struct Child {
  pid_t pid = -1;
  int in = -1;
  FILE* out = nullptr;
  Child(const std::string& path, std::vector<std::string> args) {
    int i[2], o[2];
    if (::pipe2(i, O_CLOEXEC) || ::pipe2(o, O_CLOEXEC)) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(i[0], 0);
      ::dup2(o[1], 1);
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(i[0]);
    ::close(o[1]);
    in = i[1];
    out = ::fdopen(o[0], "r");
  }
  std::string Line() {
    char buf[256];
    return out && std::fgets(buf, sizeof buf, out) ? std::string(buf) : std::string();
  }
  std::string End() {
    if (in >= 0) ::close(in);
    in = -1;
    std::string last = Line();
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    pid = -1;
    if (out) std::fclose(out);
    out = nullptr;
    return last;
  }
  ~Child() { End(); }
};

// User and system CPU time of a process in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int n = 3; rest >> field; ++n) {
    if (n == 14) utime = std::stod(field);
    if (n == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The parent of a process; 0 when it is gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The client: the process named dunso that this run started (other
// programs on the machine may run clients of their own).
pid_t FindClient() {
  const pid_t self = ::getpid();
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream f(e.path() / "comm");
    std::string comm;
    std::getline(f, comm);
    if (comm != "dunso") continue;
    const auto pid = static_cast<pid_t>(std::stoi(name));
    for (pid_t p = ParentOf(pid); p > 1; p = ParentOf(p))
      if (p == self) return pid;
  }
  return -1;
}

std::size_t Hash(const std::vector<unsigned>& px) {
  std::size_t h = 1469598103934665603ull;
  for (unsigned p : px) h = (h ^ p) * 1099511628211ull;
  return h;
}

void BM_VideoSlots(benchmark::State& state) {
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  for (auto _ : state) {
    Platform p;
    std::string why = IntoRoom501(d, p, DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR, kApp);
    std::vector<Rect> marks;
    Rect video{};
    if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60, std::chrono::milliseconds(20)))
      why = "the room window did not come";
    if (why.empty()) {
      const int sw = DisplayWidth(d, DefaultScreen(d));
      const fs::path ui = FindNoCase(kApp / "skin" / "ui", RoomSkinName(sw));
      auto places = SkinLayout(DUNSO_SOURCE_DIR, ui, g.win.w, g.win.h, {"V0", "V1", "V2"});
      for (const char* v : {"V0", "V1", "V2"}) {
        if (!places.count(v)) {
          why = "the room skin has no slots";
          break;
        }
        const Rect s = Offset(places[v], g.win);
        video = {s.x + kInL, s.y + kInT, s.w - kInL - kInR, s.h - kInT - kInB};
        // The frame number's rows at the top of the picture.
        marks.push_back({video.x, video.y + 1, video.w, std::max(2, video.h * 14 / 240)});
      }
    }
    std::vector<std::unique_ptr<Child>> senders;
    const std::string tools = std::string(DUNSO_BUILD_DIR) + "/src/tools/";
    if (why.empty()) {
      p.Push("{\"push\": \"holders\", \"slots\": [20001, 20002, 20003]}\n");
      for (int i = 1; i < 3; ++i)
        senders.push_back(std::make_unique<Child>(
            tools + "medl-send", std::vector<std::string>{"--user", std::to_string(kUsers[i]), "--server", kRelayHost,
                                                          "--port", std::to_string(kRelayPorts[i])}));
      for (auto& s : senders) s->Line();
      // All three slots moving.
      if (!WaitFor(
              [&] {
                for (const Rect& m : marks) {
                  const std::size_t a = Hash(Grab(d, m));
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  if (Hash(Grab(d, m)) == a) return false;
                }
                return true;
              },
              60, std::chrono::milliseconds(50)))
        why = "the three slots did not show moving pictures";
    }
    const pid_t client = why.empty() ? FindClient() : -1;
    if (why.empty() && client < 0) why = "no client process";
    if (!why.empty()) {
      senders.clear();
      p.Stop();
      state.SkipWithError(why.c_str());
      break;
    }
    std::vector<std::string> bareArgs{kRelayHost, std::to_string(video.w), std::to_string(video.h)};
    for (int i = 0; i < 3; ++i) bareArgs.push_back(std::to_string(kRelayPorts[i]) + ":" + std::to_string(kUsers[i]));
    Child bare(DUNSO_BUILD_DIR "/bench/windows/windows_bare_video", bareArgs);
    bare.Line();  // READY
    std::this_thread::sleep_for(std::chrono::seconds(2));  // its streams settle
    std::vector<std::size_t> last(3, 0);
    std::vector<int> changes(3, 0);
    const double c0 = CpuSeconds(client), b0 = CpuSeconds(bare.pid);
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(kSeconds)) {
      for (int i = 0; i < 3; ++i) {
        const std::size_t h = Hash(Grab(d, marks[static_cast<std::size_t>(i)]));
        if (h != last[static_cast<std::size_t>(i)]) ++changes[static_cast<std::size_t>(i)];
        last[static_cast<std::size_t>(i)] = h;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    const double c1 = CpuSeconds(client), b1 = CpuSeconds(bare.pid);
    const std::string painted = bare.End();
    senders.clear();
    p.Stop();
    int bp[3] = {0, 0, 0};
    std::sscanf(painted.c_str(), "PAINTED %d %d %d", &bp[0], &bp[1], &bp[2]);
    g_clientCpu = (c1 - c0) / secs;
    g_bareCpu = (b1 - b0) / secs;
    const double minFps = *std::min_element(changes.begin(), changes.end()) / secs;
    state.counters["client_cpu_s_per_s"] = g_clientCpu;
    state.counters["bare_cpu_s_per_s"] = g_bareCpu;
    state.counters["client_frames_per_slot_s"] = minFps;
    state.counters["bare_frames_per_slot_s"] = *std::min_element(bp, bp + 3) / (secs + 2.0);
    state.SetIterationTime(g_clientCpu);
  }
  XCloseDisplay(d);
}
BENCHMARK(BM_VideoSlots)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_bareCpu > 0) std::printf("ratio video_slots_cpu %.3f\n", g_clientCpu / g_bareCpu);
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}

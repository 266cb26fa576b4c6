// What the room benchmarks share: the client on the local platform
// (scripts/local-platform in a process group of its own, logged in with
// XTest, room 501 entered from the hall's room list), the places of the room
// skin's objects (the same .UI reader as the client's window tests), the
// room server's records as they are written, the screen probes (ink of a
// chat line on a view's white, and a solid bar of one colour), the anchor
// program with its window at the room's places, and the frame of each timed
// run: the screen, the skip on what did not come, the run's time.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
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

#include "xProcessBench.h"

namespace roombench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

inline Rect Inset(Rect r, int d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }
inline Rect Offset(Rect r, Rect win) { return {win.x + r.x, win.y + r.y, r.w, r.h}; }

inline bool WaitFor(const std::function<bool()>& cond, double seconds,
                    std::chrono::microseconds step = std::chrono::microseconds(500)) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(step);
  }
  return false;
}

// ---- the screen ---------------------------------------------------------------------

// The pixels of a screen rectangle as 0xRRGGBB, row by row; empty when the
// rectangle is not on the screen.
inline std::vector<unsigned> Grab(Display* d, Rect r) {
  std::vector<unsigned> out;
  if (r.w <= 0 || r.h <= 0) return out;
  XImage* img = XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.w),
                          static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
  const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
  int shifts[3];
  unsigned long widths[3];
  for (int i = 0; i < 3; ++i) {
    unsigned long m = masks[i];
    int s = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      ++s;
    }
    shifts[i] = s;
    widths[i] = m ? m : 1;
  }
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      unsigned rgb = 0;
      for (int i = 0; i < 3; ++i) rgb = (rgb << 8) | static_cast<unsigned>(((p >> shifts[i]) & widths[i]) * 255 / widths[i]);
      out.push_back(rgb);
    }
  XDestroyImage(img);
  return out;
}

inline int Channel(unsigned rgb, int i) { return static_cast<int>((rgb >> (16 - 8 * i)) & 0xff); }

inline bool Near(unsigned a, unsigned b, int tol) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(Channel(a, i) - Channel(b, i)) > tol) return false;
  return true;
}

// A chat line on a view: the band is mostly the views' white paper (so the
// view is there, not the desktop behind a window still on its way) and holds
// some ink.
inline bool LineDrawn(Display* d, Rect band) {
  const std::vector<unsigned> px = Grab(d, band);
  if (px.empty()) return false;
  std::size_t paper = 0, ink = 0;
  for (unsigned p : px) {
    if (Near(p, 0xffffff, 12)) ++paper;
    else if (!Near(p, 0xffffff, 80)) ++ink;
  }
  return paper * 2 >= px.size() && ink >= 20;
}

// A solid bar at least minW wide and minH high of one colour that is not the
// paper, anywhere in the rectangle (the last line's row of full blocks).
inline bool BarShown(Display* d, Rect r, int minW = 48, int minH = 8, long colour = -1) {
  const std::vector<unsigned> px = Grab(d, r);
  if (px.empty()) return false;
  int prevL = -1, prevR = -1, height = 0;
  for (int y = 0; y < r.h; ++y) {
    // The longest run of one non-paper colour in this row.
    int bestL = -1, bestR = -1;
    for (int x = 0; x < r.w;) {
      const unsigned c = px[static_cast<std::size_t>(y) * r.w + x];
      if (Near(c, 0xffffff, 80) || (colour >= 0 && !Near(c, static_cast<unsigned>(colour), 60))) {
        ++x;
        continue;
      }
      int e = x + 1;
      while (e < r.w && Near(px[static_cast<std::size_t>(y) * r.w + e], c, 40)) ++e;
      if (e - x > bestR - bestL) bestL = x, bestR = e;
      x = e;
    }
    if (bestR - bestL >= minW) {
      const int l = std::max(bestL, prevL), rr = std::min(bestR, prevR);
      if (height > 0 && rr - l >= minW) {
        prevL = l, prevR = rr;
        ++height;
      } else {
        prevL = bestL, prevR = bestR, height = 1;
      }
      if (height >= minH) return true;
    } else {
      height = 0;
    }
  }
  return false;
}

// A mapped top-level window whose title (_NET_WM_NAME) starts with prefix.
inline bool FindWindow(Display* d, const std::string& prefix, Rect& where, Window* id = nullptr) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return false;
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  bool found = false;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, kids[i], name, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      const std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (title.rfind(prefix, 0) == 0) {
        where = {a.x, a.y, a.width, a.height};
        if (id) *id = kids[i];
        found = true;
      }
    }
  }
  if (kids) XFree(kids);
  return found;
}

// Asks a window to close as the window manager's close button does
// (WM_DELETE_WINDOW).
inline void AskToClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

inline void Key(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

inline void Click(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

// ---- files ----------------------------------------------------------------------------

// Text a log file gains, read as it is written.
class LogWatch {
 public:
  explicit LogWatch(fs::path path) : path_(std::move(path)) {}
  // True once piece has been written after the mark.
  bool Seen(const std::string& piece) {
    Pull();
    return text_.find(piece, mark_) != std::string::npos;
  }
  std::size_t Count(const std::string& piece) {
    Pull();
    std::size_t n = 0;
    for (auto at = text_.find(piece); at != std::string::npos; at = text_.find(piece, at + 1)) ++n;
    return n;
  }
  // Later Seen calls look only at what comes after this point.
  void Mark() {
    Pull();
    mark_ = text_.size();
  }

 private:
  void Pull() {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    lseek(fd, static_cast<off_t>(text_.size()), SEEK_SET);
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text_.append(buf, static_cast<std::size_t>(n));
    close(fd);
  }
  fs::path path_;
  std::string text_;
  std::size_t mark_ = 0;
};

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file of a folder whatever the case of its name; empty when none.
inline fs::path FindNoCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (lower(e.path().filename().string()) == lower(name)) return e.path();
  return {};
}

// The rectangles of named objects of a .UI scene laid out at w x h, from
// the window tests' reader (tests/client/windows/xvfb_util.py).
inline std::map<std::string, Rect> SkinLayout(const std::string& source, const fs::path& ui, int w, int h,
                                              const std::vector<std::string>& names) {
  std::string cmd = "python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import xvfb_util as u; "
                    "L = u.ui_layout(u.read_ui(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])); "
                    "[print(n, *L[n]) for n in sys.argv[5:]]' '" +
                    source + "/tests/client/windows' '" + ui.string() + "' " + std::to_string(w) + " " +
                    std::to_string(h);
  for (const auto& n : names) cmd += " '" + n + "'";
  std::map<std::string, Rect> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char name[128];
  Rect r;
  while (std::fscanf(p, "%127s %d %d %d %d", name, &r.x, &r.y, &r.w, &r.h) == 5) out[name] = r;
  pclose(p);
  return out;
}

// The room skin the client chooses for a screen width.
inline std::string RoomSkinName(int screenW) {
  return screenW >= 1440 ? "RoomFormH3_B.ui" : screenW >= 1225 ? "RoomFormH3_M.ui" : "RoomFormH3_S.ui";
}

// The background's size in a room skin (v4FormWidth x v4FormHeight of bg).
inline bool SkinSize(const fs::path& ui, int& w, int& h) {
  const std::string text = ReadAll(ui);
  auto num = [&](const char* key, int& v) {
    const auto at = text.find(key);
    if (at == std::string::npos) return false;
    v = std::atoi(text.c_str() + at + std::strlen(key));
    return v > 0;
  };
  return num("v4FormWidth = ", w) && num("v4FormHeight = ", h);
}

// Where the room window stands on this screen and where its two chat views
// are: centred at the background's size, or filling a screen of another
// width (the window maximises itself there).
struct RoomGeo {
  Rect win, priv, pub;
};

inline bool RoomPlaces(Display* d, const std::string& source, const fs::path& app, RoomGeo& g) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const fs::path ui = FindNoCase(app / "skin" / "ui", RoomSkinName(sw));
  int w = 0, h = 0;
  if (ui.empty() || !SkinSize(ui, w, h)) return false;
  g.win = w == sw ? Rect{(sw - w) / 2, (sh - h) / 2, w, h} : Rect{0, 0, sw, sh};
  auto places = SkinLayout(source, ui, g.win.w, g.win.h, {"Web_Private", "Web_Pub"});
  if (!places.count("Web_Private") || !places.count("Web_Pub")) return false;
  g.priv = Offset(places["Web_Private"], g.win);
  g.pub = Offset(places["Web_Pub"], g.win);
  return true;
}

// The first line's band at the top of a view (inside its frame, clear of a
// scroll bar).
inline Rect FirstLine(Rect view) { return {view.x + 4, view.y + 4, view.w - 24, 28}; }

// The whole frame: the window stands (its title band is no longer the
// desktop's black) and both views show their first line.
inline bool FrameUp(Display* d, const RoomGeo& g) {
  const std::vector<unsigned> title = Grab(d, {g.win.x + g.win.w / 2, g.win.y + 3, 1, 1});
  return !title.empty() && title[0] != 0 && LineDrawn(d, FirstLine(g.priv)) && LineDrawn(d, FirstLine(g.pub));
}

// ---- processes ------------------------------------------------------------------------

// The local platform with the client, in a work folder of its own.
struct Platform {
  pid_t pid = -1;
  fs::path work, logs, run;

  bool Start(const std::string& source, const std::string& build) {
    work = fs::temp_directory_path() / ("dunso_room_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    logs = work / "logs";
    run = work / "run";
    pid = xbench::StartLocalPlatform(source, build, run.string(), logs.string());
    return pid > 0;
  }
  fs::path RoomLog() const { return logs / "room.log"; }
  fs::path Control() const { return run / "platform" / "room.ctl"; }
  // One control line for the room server, through the FIFO.
  bool Push(const std::string& lines) const {
    const int fd = open(Control().c_str(), O_WRONLY);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = write(fd, lines.data() + done, lines.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == lines.size();
  }
  void Stop() {
    if (pid > 0) xbench::StopGroup(pid);
    pid = -1;
    fs::remove_all(work);
  }
};

// Logs in with XTest on the centred login window and clicks room 501's link
// in the hall's room list (the first link of its yellow page) until the hall
// asks for the room; why is set when something did not come. atHall, when
// given, runs once the hall takes input, before the click.
inline bool EnterRoom501(Display* d, Platform& p, const std::string& source, const fs::path& app,
                         std::string& why, const std::function<void()>& atHall = {}) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  constexpr int kLoginW = 360, kLoginH = 272;
  LogWatch hall(p.logs / "hall.log");
  const int lx = (sw - kLoginW) / 2 + kLoginW / 2, ly = (sh - kLoginH) / 2 + 20;
  if (!WaitFor([&] { return Grab(d, {lx, ly, 1, 1}) != std::vector<unsigned>{0}; }, 40,
               std::chrono::milliseconds(20)) ||
      !WaitFor([&] { return hall.Count("\"cmd\": 49001") >= 2; }, 10, std::chrono::milliseconds(20))) {
    why = "no login window or no line probes";
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const char* c = "10001"; *c; ++c) Key(d, static_cast<KeySym>(*c));
  Key(d, XK_Down);
  for (const char* c = "secret"; *c; ++c) Key(d, static_cast<KeySym>(*c));
  Key(d, XK_Return);
  Rect hallWin;
  std::map<std::string, Rect> places;
  const fs::path hallUi = FindNoCase(app / "skin" / "ui", "HallForm.ui");
  auto listUp = [&] {
    if (!FindWindow(d, "聊天大厅", hallWin)) return false;
    if (places.empty()) places = SkinLayout(source, hallUi, hallWin.w, hallWin.h, {"Web_RoomList"});
    if (!places.count("Web_RoomList")) return false;
    const Rect list = Offset(places["Web_RoomList"], hallWin);
    const std::vector<unsigned> px = Grab(d, {list.x + list.w - 20, list.y + list.h - 20, 1, 1});
    return !px.empty() && Near(px[0], 0xf0c040, 12);
  };
  if (!WaitFor(listUp, 60, std::chrono::milliseconds(20))) {
    why = "the hall did not show its room list";
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the hall takes input a second after the login
  if (atHall) atHall();
  const Rect list = Offset(places["Web_RoomList"], hallWin);
  // The page's links: blocks 40 high with an 8-pixel margin, white on the
  // page's yellow. The first one is found on the screen: the top of the
  // first white block below yellow in the links' column (the window can
  // still move while it settles, so the layout's place alone may miss it).
  int linkTop = list.y + 8;
  const std::vector<unsigned> column = Grab(d, {list.x + 8 + 60, hallWin.y, 1, hallWin.h});
  for (std::size_t y = 1; y < column.size(); ++y)
    if (Near(column[y], 0xffffff, 8) && Near(column[y - 1], 0xf0c040, 12)) {
      linkTop = hallWin.y + static_cast<int>(y);
      break;
    }
  if (linkTop != list.y + 8)
    std::fprintf(stderr, "room list: first link at %d, the layout puts it at %d\n", linkTop, list.y + 8);
  // The hall asks its server for the room (10111) once it takes the click;
  // a click it did not take (still busy after the login on a loaded
  // machine) is made again.
  hall.Mark();
  for (int i = 0; i < 4; ++i) {
    Click(d, list.x + 8 + 60, linkTop + 20);
    if (WaitFor([&] { return hall.Seen("\"cmd\": 10111,"); }, 10, std::chrono::microseconds(200))) return true;
  }
  why = "the hall took no click on the room's link";
  return false;
}

// The local platform started and room 501 entered: what did not come,
// empty when all did.
inline std::string IntoRoom501(Display* d, Platform& p, const std::string& source, const std::string& build,
                               const fs::path& app) {
  if (!p.Start(source, build)) return "the local platform did not start";
  std::string why;
  EnterRoom501(d, p, source, app, why);
  return why;
}

// The anchor (windows_bare_room): an undecorated window at the room window's
// place with two web views at the chat views' places, each loading a
// document of its own against the application folder (the icons its lines
// name). Started with input, it takes "load private|public PATH" lines.
class BareRoom {
 public:
  BareRoom(const char* program, const RoomGeo& g, const fs::path& privateDoc, const fs::path& publicDoc,
           const fs::path& app)
      : program_(program) {
    auto n = [](int v) { return std::to_string(v); };
    args_ = {program_,
             n(g.win.x), n(g.win.y), n(g.win.w), n(g.win.h),
             n(g.priv.x - g.win.x), n(g.priv.y - g.win.y), n(g.priv.w), n(g.priv.h),
             n(g.pub.x - g.win.x), n(g.pub.y - g.win.y), n(g.pub.w), n(g.pub.h),
             privateDoc.string(), publicDoc.string(), "file://" + app.string() + "/"};
  }
  BareRoom(const BareRoom&) = delete;
  BareRoom& operator=(const BareRoom&) = delete;
  ~BareRoom() { Stop(); }

  // Starts the program; with input, its standard input is a pipe that Send
  // writes to.
  bool Start(bool input) {
    std::vector<char*> argv;
    for (auto& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2] = {-1, -1};
    if (input && pipe(in) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      xbench::ChildEnv();
      if (input) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
      }
      execv(program_, argv.data());
      _exit(127);
    }
    if (input) {
      close(in[0]);
      if (pid_ > 0) input_ = in[1];
      else close(in[1]);
    }
    return pid_ > 0;
  }

  bool Send(const std::string& lines) {
    return input_ >= 0 && write(input_, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  }

  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) xbench::Stop(pid_);
    pid_ = -1;
  }

 private:
  const char* program_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// A folder of the anchor's documents under the temporary folder, removed
// with the object.
struct ScratchFolder {
  fs::path path;
  explicit ScratchFolder(const std::string& name)
      : path(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path operator/(const std::string& file) const { return path / file; }
};

// ---- the timed runs -------------------------------------------------------------------

// Windows come and go while the probes look (the login window closes as
// the hall opens): a request about one already gone fails, and the probe
// sees the failure, instead of Xlib's own handler ending the program.
inline int PassOverXError(Display*, XErrorEvent*) { return 0; }

// The display and the room's places on it; null, with the benchmark
// skipped, when either is missing.
inline Display* OpenRoomScreen(benchmark::State& state, const std::string& source, const fs::path& app,
                               RoomGeo& g) {
  XSetErrorHandler(PassOverXError);
  Display* d = XOpenDisplay(nullptr);
  if (d && RoomPlaces(d, source, app, g)) return d;
  if (d) XCloseDisplay(d);
  state.SkipWithError("no X display or no room skin");
  return nullptr;
}

// The end of one timed run, after what it started has been stopped: when
// why says what did not come, the benchmark is skipped with it (false: leave
// the loop); else the run's time is t1 - t0, and the next run waits until
// the frame has left the screen.
inline bool EndRun(benchmark::State& state, Display* d, const RoomGeo& g, const std::string& why,
                   Clock::time_point t0, Clock::time_point t1) {
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return false;
  }
  state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  WaitFor([&] { return !FrameUp(d, g); }, 10, std::chrono::milliseconds(5));
  return true;
}

// The local platform's private microphone opens its window over the public
// view for a manager (its moving picture holds bars of its own): closed, as
// a user would, before a run that looks at that view. What stayed; empty
// when the window is gone or never came.
inline std::string ClosePrivateMic(Display* d) {
  Rect pmic{};
  Window pmicWin = 0;
  if (!WaitFor([&] { return FindWindow(d, "VideoPMic", pmic, &pmicWin); }, 5)) return "";
  AskToClose(d, pmicWin);
  if (!WaitFor([&] { return !FindWindow(d, "VideoPMic", pmic); }, 10)) return "the private microphone's window stayed";
  return "";
}

// One timed run of the anchor program with its lines sent after start-up:
// started with a command input, its frame waited for (noFrame says it did
// not come), then command sent; the time runs from the send until a bar
// (the last line's) shows in the public view. As EndRun: false to leave the
// loop.
inline bool AnchorLinesRun(benchmark::State& state, Display* d, const RoomGeo& g, BareRoom& bare,
                           const std::string& command, const char* noFrame, long barColour = -1) {
  const Rect pub = Inset(g.pub, 2);
  std::string why = bare.Start(true) ? "" : "the anchor did not start";
  if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60)) why = noFrame;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  if (why.empty() && BarShown(d, pub, 48, 8, barColour)) why = "a bar in the anchor's view before the lines";
  const auto t0 = Clock::now();
  if (why.empty() && !bare.Send(command)) why = "the anchor took no command";
  if (why.empty() && !WaitFor([&] { return BarShown(d, pub, 48, 8, barColour); }, 120, std::chrono::milliseconds(1)))
    why = "the anchor did not show the last line";
  const auto t1 = Clock::now();
  bare.Stop();
  return EndRun(state, d, g, why, t0, t1);
}

// What a run of pushed lines sends and says: the control lines, what the
// room server logs as it sends them, and the skip reasons for a bar in the
// view before the lines and for a last line that did not show.
struct PushedLines {
  std::string Lines;
  std::string Sent;
  const char* BarBefore;
  const char* NotShown;
  // The bar's colour (0xRRGGBB), so that the coloured badges and bands of
  // the start-up lines are not taken for it; -1: any colour.
  long BarColour = -1;
};

// One timed run of the client with lines pushed by the room server: the
// local platform started and room 501 entered, the room's frame waited for
// and the start-up lines left to settle, then the lines pushed; the time
// runs from the push until a bar (the last line's) shows in target. As
// EndRun: false to leave the loop.
inline bool PushedLinesRun(benchmark::State& state, Display* d, const RoomGeo& g, Rect target,
                           const PushedLines& what, const std::string& source, const std::string& build,
                           const fs::path& app) {
  Platform p;
  std::string why = IntoRoom501(d, p, source, build, app);
  LogWatch room(p.RoomLog());
  if (why.empty() && !WaitFor([&] { return room.Seen("\"cmd\": 31022,") && FrameUp(d, g); }, 60))
    why = "the room did not open";
  if (why.empty()) why = ClosePrivateMic(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the start-up lines settle
  if (why.empty() && BarShown(d, target, 48, 8, what.BarColour)) why = what.BarBefore;
  room.Mark();
  const auto t0 = Clock::now();
  if (why.empty() && !p.Push(what.Lines)) why = "the control FIFO took no lines";
  if (why.empty() && !WaitFor([&] { return BarShown(d, target, 48, 8, what.BarColour); }, 120,
                              std::chrono::milliseconds(1)))
    why = room.Seen(what.Sent) ? what.NotShown : "the room server did not send the lines";
  const auto t1 = Clock::now();
  p.Stop();
  return EndRun(state, d, g, why, t0, t1);
}

// Without a display: an Xvfb of the benchmark's own, as wide as the middle
// room skin's background (so the window opens at the skin's size, not
// maximised) and a little higher. Its pid; -1 when a display was given or
// none came up.
inline pid_t StartRoomXvfb(const fs::path& app) {
  const char* disp = std::getenv("DISPLAY");
  if (disp && *disp) return -1;
  int w = 1240, h = 760;
  SkinSize(FindNoCase(app / "skin" / "ui", "RoomFormH3_M.ui"), w, h);
  const std::string screen = std::to_string(w) + "x" + std::to_string(h + 40) + "x24";
  return xbench::StartXvfb(screen.c_str());
}

}  // namespace roombench

// video-check: cameras by hand, through the class library's camera list and
// capture objects. Lists the cameras in the order a device index counts
// them, and grabs a frame of one of them to a PNG file.
//
//   video-check list [--pattern]
//   video-check grab FILE.png [--device D] [--size-index I] [--frames N] [--timeout S] [--pattern]
//
// --pattern adds the built-in test-pattern camera to the list (as the
// setting DUNSO_TEST_CAMERA=1 does). --frames N keeps the Nth frame, so a
// camera has time to settle its exposure. Exit status: 0 done, 1 no camera
// or no frame, 2 bad arguments.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gfx.h"
#include "text.h"
#include "uv4VideoCap.h"
#include "uv4VideoExports.h"
#include "videocapture.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: video-check list [--pattern]\n"
               "       video-check grab FILE.png [--device D] [--size-index I] [--frames N] "
               "[--timeout S] [--pattern]\n");
  return 2;
}

struct Options {
  int device = 0, sizeIndex = 4, frames = 1;
  double timeout = 10;
  std::string Why;  // the wrong option, when Parse fails
  bool Parse(int argc, char** argv, int from) {
    for (int i = from; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--pattern") {
        plat::SetTestPatternCamera(true);
        continue;
      }
      if (a != "--device" && a != "--size-index" && a != "--frames" && a != "--timeout") {
        Why = "unknown option \"" + a + "\"";
        return false;
      }
      if (i + 1 >= argc) {
        Why = a + " needs a value";
        return false;
      }
      const char* v = argv[++i];
      char* end = nullptr;
      const double n = std::strtod(v, &end);
      bool ok = end && end != v && !*end && n == n;
      if (ok && a == "--device") ok = n >= 0 && n < 64 && n == int(n), device = int(n);
      else if (ok && a == "--size-index") ok = n >= 0 && n < TVideoCap::kSizeCount && n == int(n), sizeIndex = int(n);
      else if (ok && a == "--frames") ok = n >= 1 && n <= 10000 && n == int(n), frames = int(n);
      else if (ok && a == "--timeout") ok = n > 0 && n <= 3600, timeout = n;
      if (!ok) {
        Why = a + " " + v + ": not a value it takes";
        return false;
      }
    }
    return true;
  }
};

int List() {
  TIntf<Iv4VideoDrvList> list;
  __Get_VideoDrvList_Class(list.put());
  const auto cameras = plat::ListCameras();
  std::printf("%d camera(s)\n", list->GetCount());
  for (Integer i = 0; i < list->GetCount(); ++i) {
    Tv4Strings name;
    list->GetName(i, name);
    const std::size_t k = static_cast<std::size_t>(i);
    const std::string node = k < cameras.size() && !cameras[k].Node.empty() ? cameras[k].Node : "built in";
    std::printf("%d: %s (%s)\n", i, plat::AnsiToUtf8(name).c_str(), node.c_str());
  }
  return list->GetCount() > 0 ? 0 : 1;
}

// The Nth frame of the capture, copied out of the callback.
struct Grab {
  std::mutex m;
  std::condition_variable cv;
  int wanted = 1, seen = 0;
  std::vector<std::uint8_t> frame;

  static void OnFrame(void* self, const TVideoFrame* f, Integer size) {
    auto* g = static_cast<Grab*>(self);
    std::lock_guard<std::mutex> l(g->m);
    if (++g->seen != g->wanted) return;
    const auto* p = reinterpret_cast<const std::uint8_t*>(f);
    g->frame.assign(p, p + size);
    g->cv.notify_all();
  }
};

int GrabTo(const std::string& file, const Options& o) {
  {
    TIntf<Iv4VideoDrvList> list;
    __Get_VideoDrvList_Class(list.put());
    if (list->GetCount() == 0) {
      std::fprintf(stderr, "video-check: no camera was found (--pattern adds the built-in test pattern)\n");
      return 1;
    }
    if (o.device >= list->GetCount()) {
      std::fprintf(stderr, "video-check: --device %d: there are %d camera(s)\n", o.device, list->GetCount());
      return 1;
    }
  }
  TIntf<Iv4VideoCap> cap;
  __Get_VideoCap_Class(cap.put());
  Grab grab;
  grab.wanted = o.frames;
  cap->SetOnFrame(&Grab::OnFrame, &grab);
  cap->SetFrameRate(1000);  // every frame the camera sends
  cap->SetSizeIndex(static_cast<Byte>(o.sizeIndex));
  cap->SetDevice(o.device);
  if (!cap->Open()) {
    std::fprintf(stderr, "video-check: camera %d does not open at size index %d\n", o.device, o.sizeIndex);
    return 1;
  }
  auto& impl = *static_cast<TVideoCap*>(cap.get());
  std::printf("camera %d, format %s\n", cap->GetDevice(), impl.Capture().PixelFormat().c_str());
  {
    std::unique_lock<std::mutex> l(grab.m);
    grab.cv.wait_for(l, std::chrono::duration<double>(o.timeout), [&] { return !grab.frame.empty(); });
  }
  cap->Close();
  std::printf("frames %llu, dropped %llu\n", static_cast<unsigned long long>(impl.Capture().Delivered()),
              static_cast<unsigned long long>(impl.Capture().Dropped()));
  if (grab.frame.size() < static_cast<std::size_t>(VideoFrameHeaderSize)) {
    std::fprintf(stderr, "video-check: no frame within %.1f s\n", o.timeout);
    return 1;
  }
  const auto [w, h] = TVideoCap::kSizes[grab.frame[5]];
  const std::uint8_t* pixels = grab.frame.data() + VideoFrameHeaderSize;
  plat::Bitmap32 pic;
  if (!pic.Resize(w, h) || grab.frame.size() != static_cast<std::size_t>(VideoFrameHeaderSize + 3 * w * h)) {
    std::fprintf(stderr, "video-check: frame of an unexpected size\n");
    return 1;
  }
  // Bottom-up BGR to a top-down picture.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(h - 1 - y) * 3 * w;
    for (int x = 0; x < w; ++x)
      pic.Row(y)[x] = 0xFF000000u | (std::uint32_t{row[3 * x + 2]} << 16) |
                      (std::uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
  }
  if (!plat::WriteFileBytes(file, plat::EncodePng(pic))) {
    std::fprintf(stderr, "video-check: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d)\n", file.c_str(), w, h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  const auto bad = [](const std::string& why) {
    std::fprintf(stderr, "video-check: %s\n", why.c_str());
    return Usage();
  };
  Options o;
  if (cmd == "list") {
    if (!o.Parse(argc, argv, 2)) return bad(o.Why);
    if (argc > 2 && std::string(argv[2]) != "--pattern") return bad("list takes --pattern only");
    return List();
  }
  if (cmd == "grab") {
    if (argc < 3 || argv[2][0] == '-') return bad("grab needs a FILE.png first");
    return o.Parse(argc, argv, 3) ? GrabTo(argv[2], o) : bad(o.Why);
  }
  if (cmd == "--help" || cmd == "-h") return Usage();
  return bad("unknown command \"" + cmd + "\"");
}

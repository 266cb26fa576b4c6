/*
 * Finds V4L2 nodes and drives them through libv4l2. The capture code reaches a device through
 * CurrentIo, which gives the backend set by UseIo or else the one system object. A descriptor from
 * Open is registered with libv4l2, so it must end in Close and not in a plain close.
 */
#include "v4l2io.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "lazylib.h"

namespace plat::v4l2 {

namespace {

// libv4l2 is opened with the first camera, not at start.
constinit LazyLibrary g_v4l2("libv4l2.so.0");
PLAT_LAZY_FUNCTION(g_v4l2, v4l2_close);
PLAT_LAZY_FUNCTION(g_v4l2, v4l2_fd_open);
PLAT_LAZY_FUNCTION(g_v4l2, v4l2_ioctl);
PLAT_LAZY_FUNCTION(g_v4l2, v4l2_mmap);
PLAT_LAZY_FUNCTION(g_v4l2, v4l2_munmap);

class SystemIo final : public Io {
 public:
  std::vector<std::string> Nodes() override {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
      char* end = nullptr;
      const long n = std::strtol(name.c_str() + 5, &end, 10);
      if (*end != '\0' || n < 0) continue;
      found.emplace_back(n, e.path().string());
    }
    // Sorts by number, not by text, so that video2 comes before video10.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& f : found) nodes.push_back(std::move(f.second));
    return nodes;
  }
  int Open(const std::string& node) override {
    if (!g_v4l2.Open()) return -1;
    // Non-blocking, so that taking a buffer when none is ready fails with EAGAIN instead of
    // holding up the capture thread.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // On failure libv4l2 has not taken the descriptor over, so it is closed directly.
    if (v4l2_fd_open(fd, V4L2_DISABLE_CONVERSION) < 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int r;
    // Callers never see EINTR from an ioctl; Poll does pass it on.
    do {
      r = v4l2_ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
  }
  void* Mmap(std::size_t length, int fd, std::int64_t offset) override {
    return v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  }
  int Munmap(void* addr, std::size_t length) override { return v4l2_munmap(addr, length); }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return ::poll(fds, count, timeoutMs);
  }
  int Close(int fd) override { return v4l2_close(fd); }
};

SystemIo g_system;
std::atomic<Io*> g_io{nullptr};

}  // namespace

// Only the pointer is kept: io stays the caller's and must live as long as it is in use.
void UseIo(Io* io) { g_io.store(io); }

Io& CurrentIo() {
  Io* io = g_io.load();
  return io ? *io : g_system;
}

}  // namespace plat::v4l2

// The calls the camera capture makes on a V4L2 device, behind one seam so
// that tests can script a device: listing the nodes, open, ioctl, mmap,
// munmap, poll and close, with the system calls' own conventions (-1 and
// errno on failure, MAP_FAILED from Mmap).
//
// The system backend goes through libv4l2 with its format emulation off:
// the capture converts only what the device itself delivers.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::v4l2 {

class Io {
 public:
  virtual ~Io() = default;
  // Device nodes that may be cameras ("/dev/video0", ...), in node order.
  virtual std::vector<std::string> Nodes() = 0;
  virtual int Open(const std::string& node) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* Mmap(std::size_t length, int fd, std::int64_t offset) = 0;
  virtual int Munmap(void* addr, std::size_t length) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  virtual int Close(int fd) = 0;
};

// The backend every capture uses from now on; nullptr restores the system
// one. For tests, before any capture is opened.
void UseIo(Io* io);
Io& CurrentIo();

}  // namespace plat::v4l2

// A scripted V4L2 device behind the capture's seam (plat::v4l2::Io), so
// that tests drive the capture without a camera: nodes with their card
// names and capabilities, formats with the sizes they take (others are
// "adjusted" to the first), user controls, and frames that become ready one
// at a time. Each open node is an eventfd in semaphore mode that counts
// the frames waiting, so poll works on it as on a real device.
#pragma once

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "v4l2io.h"

namespace v4l2script {

// A pixel format a node offers. A format with no sizes takes the requested size as it is.
struct Format {
  std::uint32_t fourcc = V4L2_PIX_FMT_YUYV;
  std::vector<std::pair<int, int>> sizes;  // taken exactly; others adjusted
};

// A user control as VIDIOC_QUERYCTRL reports it. Only value changes afterwards, through
// VIDIOC_S_CTRL and within minimum to maximum.
struct Control {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t type = V4L2_CTRL_TYPE_INTEGER;
  int minimum = 0, maximum = 255, step = 1, def = 0, value = 0;
  std::uint32_t flags = 0;
};

// One picture as VIDIOC_DQBUF hands it out: the bytes go into the buffer and the flags into the
// v4l2_buffer.
struct Frame {
  std::vector<std::uint8_t> bytes;
  std::uint32_t flags = 0;  // V4L2_BUF_FLAG_ERROR for a broken one
};

// A device as the test describes it. VIDIOC_ENUM_FMT lists the formats in this order, and the
// first size of a format is its fallback.
struct Node {
  std::string path;
  std::string card;
  std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<Format> formats;
  std::vector<Control> controls;
};

// Plays the kernel's side of a capture. The test adds nodes and pushes frames; the capture opens a
// node, sets a format, requests, maps and queues buffers, then streams. A frame comes out only
// when a frame, a queued buffer and a count on the eventfd are there together.
class ScriptedIo final : public plat::v4l2::Io {
 public:
  ScriptedIo() { plat::v4l2::UseIo(this); }
  ~ScriptedIo() override { plat::v4l2::UseIo(nullptr); }

  void AddNode(Node n) {
    std::lock_guard<std::mutex> g(lock_);
    nodes_.push_back(std::move(n));
  }
  // Queues a frame on the node's open device (or for its next opening).
  void Push(const std::string& path, Frame f) {
    std::lock_guard<std::mutex> g(lock_);
    pending_[path].push_back(std::move(f));
    // Only a streaming device is signalled here. Frames pushed earlier wait in pending_ and are
    // counted by VIDIOC_STREAMON; signalling them here as well would count them twice.
    for (auto& [fd, o] : open_)
      if (o.path == path && o.streaming) Signal(fd, 1);
  }
  // What the capture did, for the tests to check.
  std::uint32_t chosenFourcc = 0;
  // opens and closes count successes only; an unknown path or descriptor leaves them alone.
  int opens = 0, closes = 0, streamOns = 0, streamOffs = 0, unmaps = 0;
  // The value, not the id, of the last accepted VIDIOC_S_CTRL; -1 until there is one.
  int lastControlSet = -1;

  std::vector<std::string> Nodes() override {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::string> out;
    for (const Node& n : nodes_) out.push_back(n.path);
    return out;
  }

  int Open(const std::string& path) override {
    std::lock_guard<std::mutex> g(lock_);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].path != path) continue;
      // The counter starts at 0, so a new device is not readable until it streams and has a frame.
      // Non-blocking mode lets VIDIOC_DQBUF come back with EAGAIN instead of hanging with lock_
      // held.
      const int fd = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
      if (fd < 0) return -1;
      OpenDev d;
      d.node = i;
      d.path = path;
      open_[fd] = std::move(d);
      ++opens;
      return fd;
    }
    errno = ENOENT;
    return -1;
  }

  int Ioctl(int fd, unsigned long request, void* arg) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = open_.find(fd);
    if (it == open_.end()) return Err(EBADF);
    OpenDev& d = it->second;
    Node& n = nodes_[d.node];
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        std::memset(c, 0, sizeof *c);
        // Kernel names fill the field and may lack a terminator.
        std::memcpy(c->card, n.card.data(), std::min(n.card.size(), sizeof c->card));
        c->capabilities = n.caps | V4L2_CAP_DEVICE_CAPS;
        c->device_caps = n.caps;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* f = static_cast<v4l2_fmtdesc*>(arg);
        // Running past the end gives EINVAL, which is how a caller walking the indexes learns that
        // the list is over.
        if (f->index >= n.formats.size()) return Err(EINVAL);
        f->pixelformat = n.formats[f->index].fourcc;
        return 0;
      }
      case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        // The answer is written back into the caller's struct. With sizes {640x480}, a YUYV
        // request for 800x600 succeeds as 640x480 with bytesperline 1280; a fourcc the node does
        // not list fails with EINVAL.
        for (const Format& fm : n.formats) {
          if (fm.fourcc != f->fmt.pix.pixelformat) continue;
          bool exact = false;
          for (auto [w, h] : fm.sizes)
            exact |= w == static_cast<int>(f->fmt.pix.width) && h == static_cast<int>(f->fmt.pix.height);
          if (!exact && !fm.sizes.empty()) {
            f->fmt.pix.width = static_cast<std::uint32_t>(fm.sizes[0].first);
            f->fmt.pix.height = static_cast<std::uint32_t>(fm.sizes[0].second);
          }
          // MJPEG is compressed and has no fixed row length, hence 0.
          const std::uint32_t bpp = fm.fourcc == V4L2_PIX_FMT_YUYV ? 2 : fm.fourcc == V4L2_PIX_FMT_MJPEG ? 0 : 3;
          f->fmt.pix.bytesperline = bpp * f->fmt.pix.width;
          d.fourcc = fm.fourcc;
          d.width = f->fmt.pix.width;
          d.height = f->fmt.pix.height;
          chosenFourcc = fm.fourcc;
          return 0;
        }
        return Err(EINVAL);
      }
      case VIDIOC_G_PARM:
      case VIDIOC_S_PARM:
        return Err(ENOTTY);
      case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        // Queued indexes refer to the old buffers, so both lists go together. A count of 0 just
        // frees them; another count becomes 3, whatever was asked.
        d.buffers.clear();
        d.queued.clear();
        if (r->count == 0) return 0;
        r->count = 3;
        // Uses the size stored by VIDIOC_S_FMT, so that call must come first. 640x480 gives 921600
        // + 4096 = 925696 bytes, whatever the format.
        const std::size_t size = std::size_t{d.width} * d.height * 3 + 4096;
        for (unsigned i = 0; i < r->count; ++i) d.buffers.emplace_back(size, 0);
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= d.buffers.size()) return Err(EINVAL);
        b->length = static_cast<std::uint32_t>(d.buffers[b->index].size());
        // The offset is only a token that Mmap divides back into the index: buffer 2 gets
        // 0x200000.
        b->m.offset = b->index * 0x100000u;
        return 0;
      }
      case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= d.buffers.size()) return Err(EINVAL);
        d.queued.push_back(b->index);
        return 0;
      }
      case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        std::deque<Frame>& frames = pending_[d.path];
        std::uint64_t one;
        // The read comes last on purpose: it takes one off the eventfd's count, which must not
        // happen when there is no frame or no buffer to put it in.
        if (frames.empty() || d.queued.empty() || ::read(fd, &one, sizeof one) != sizeof one)
          return Err(EAGAIN);
        Frame f = std::move(frames.front());
        frames.pop_front();
        const std::uint32_t index = d.queued.front();
        d.queued.pop_front();
        std::vector<std::uint8_t>& buf = d.buffers[index];
        // A frame longer than the buffer is cut; bytesused tells how much was copied.
        const std::size_t n2 = std::min(buf.size(), f.bytes.size());
        std::memcpy(buf.data(), f.bytes.data(), n2);
        b->index = index;
        b->bytesused = static_cast<std::uint32_t>(n2);
        b->flags = f.flags;
        return 0;
      }
      case VIDIOC_STREAMON:
        d.streaming = true;
        ++streamOns;
        // The frames already waiting were not signalled by Push, so their number is added now:
        // three waiting frames allow three reads.
        Signal(fd, pending_[d.path].size());
        return 0;
      case VIDIOC_STREAMOFF:
        d.streaming = false;
        ++streamOffs;
        return 0;
      case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        const bool next = q->id & V4L2_CTRL_FLAG_NEXT_CTRL;
        const std::uint32_t id = q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        const Control* found = nullptr;
        // With the next flag, the smallest id above the given one wins, so the controls may be
        // listed in any order: of 5, 9 and 7, asking for the one after 5 finds 7. Without it the
        // id must match.
        for (const Control& c : n.controls)
          if (next ? (c.id > id && (!found || c.id < found->id)) : c.id == id) found = &c;
        if (!found) return Err(EINVAL);
        std::memset(q, 0, sizeof *q);
        q->id = found->id;
        q->type = found->type;
        std::memcpy(q->name, found->name.data(), std::min(found->name.size(), sizeof q->name));
        q->minimum = found->minimum;
        q->maximum = found->maximum;
        q->step = found->step;
        q->default_value = found->def;
        q->flags = found->flags;
        return 0;
      }
      case VIDIOC_G_CTRL:
      case VIDIOC_S_CTRL: {
        auto* v = static_cast<v4l2_control*>(arg);
        for (Control& c : n.controls) {
          if (c.id != v->id) continue;
          if (request == VIDIOC_G_CTRL) {
            v->value = c.value;
          } else {
            // A refused value changes neither the control nor lastControlSet.
            if (v->value < c.minimum || v->value > c.maximum) return Err(ERANGE);
            c.value = v->value;
            lastControlSet = v->value;
          }
          return 0;
        }
        return Err(EINVAL);
      }
      default:
        return Err(ENOTTY);
    }
  }

  // Hands out the buffer's own memory, so the pointer holds until the next VIDIOC_REQBUFS or
  // Close.
  void* Mmap(std::size_t length, int fd, std::int64_t offset) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = open_.find(fd);
    if (it == open_.end()) return MAP_FAILED;
    const std::size_t index = static_cast<std::size_t>(offset) / 0x100000u;
    if (index >= it->second.buffers.size() || length > it->second.buffers[index].size()) return MAP_FAILED;
    return it->second.buffers[index].data();
  }
  // Only counts, since the memory belongs to the OpenDev.
  int Munmap(void*, std::size_t) override {
    std::lock_guard<std::mutex> g(lock_);
    ++unmaps;
    return 0;
  }
  // Does not take lock_: a waiting poll that held it would keep Push from delivering the frame it
  // waits for.
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
  int Close(int fd) override {
    std::lock_guard<std::mutex> g(lock_);
    // Frees the buffers with the OpenDev. Frames in pending_ stay for the next opening.
    if (open_.erase(fd) == 0) return Err(EBADF);
    ::close(fd);
    ++closes;
    return 0;
  }

  // Controls of a node as they stand now.
  std::vector<Control> Controls(const std::string& path) {
    std::lock_guard<std::mutex> g(lock_);
    for (const Node& n : nodes_)
      if (n.path == path) return n.controls;
    return {};
  }

 private:
  struct OpenDev {
    // An index, not a pointer, because AddNode may move the nodes while a device is open.
    std::size_t node = 0;
    std::string path;
    std::uint32_t fourcc = 0, width = 0, height = 0;
    bool streaming = false;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::deque<std::uint32_t> queued;
  };
  static int Err(int e) {
    errno = e;
    return -1;
  }
  // Adds n to the eventfd's count; in semaphore mode each read then takes off one.
  static void Signal(int fd, std::size_t n) {
    const std::uint64_t v = n;
    if (n > 0 && ::write(fd, &v, sizeof v) != sizeof v) {
      // The counter cannot overflow with a test's frames.
    }
  }

  // Guards the members below. It is not recursive, so a method that holds it must not call another
  // that takes it.
  std::mutex lock_;
  std::vector<Node> nodes_;
  std::map<int, OpenDev> open_;
  // Kept by path rather than by descriptor, so frames can be queued before the node is opened.
  std::map<std::string, std::deque<Frame>> pending_;
};

// A YUYV frame of one colour.
inline std::vector<std::uint8_t> SolidYuyv(int w, int h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> f(2 * static_cast<std::size_t>(w) * h);
  // Four bytes hold two pixels that share u and v. An odd pixel count leaves the last two bytes 0:
  // 3x1 makes 6 bytes, of which 4 are filled.
  for (std::size_t i = 0; i + 3 < f.size(); i += 4) {
    f[i] = y;
    f[i + 1] = u;
    f[i + 2] = y;
    f[i + 3] = v;
  }
  return f;
}

}  // namespace v4l2script

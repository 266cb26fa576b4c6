// JPEG frames for capture tests, made with TurboJPEG (standard Huffman
// tables, as cameras use them), and the surgery cameras do to them.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace jpegtest {

// Top-down BGR of w x h pixels to a baseline 4:2:2 JPEG.
inline std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& bgr, int w, int h,
                                        int quality = 90) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, bgr.data(), w, 3 * w, h, TJPF_BGR, &out, &size, TJSAMP_422, quality,
                             0);
  std::vector<std::uint8_t> jpeg;
  if (rc == 0) jpeg.assign(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  if (jpeg.empty()) throw std::runtime_error("JPEG encoding failed");
  return jpeg;
}

// The same frame without its Huffman table segments, as many cameras send
// their MJPEG frames.
inline std::vector<std::uint8_t> StripHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const std::uint8_t m = jpeg[i + 1];
    if (m == 0xDA) break;  // the scan and everything after it stay
    const std::size_t len = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    if (m != 0xC4) out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(i + 2 + len));
    i += 2 + len;
  }
  out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.end());
  return out;
}

// A picture with smooth gradients and a few edges, top-down BGR.
inline std::vector<std::uint8_t> Gradient(int w, int h) {
  std::vector<std::uint8_t> p(3 * static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = p.data() + 3 * (static_cast<std::size_t>(y) * w + x);
      q[0] = static_cast<std::uint8_t>(255 * x / (w - 1));
      q[1] = static_cast<std::uint8_t>(255 * y / (h - 1));
      q[2] = static_cast<std::uint8_t>((x / 16 + y / 16) % 2 ? 200 : 40);
    }
  return p;
}

}  // namespace jpegtest

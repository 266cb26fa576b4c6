// Camera MJPEG frames as the capture decodes them: the first byte picks one
// of the five capture sizes, the rest is the frame (with or without its
// Huffman tables). One decoder serves every input, as one capture serves
// every frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mjpegdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int kSizes[5][2] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};
  static plat::MjpegDecoder decoder;
  static std::vector<std::uint8_t> out(3 * 640 * 480);
  if (size < 1) return 0;
  const int* s = kSizes[data[0] % 5];
  decoder.Decode(data + 1, size - 1, s[0], s[1], out.data());
  return 0;
}

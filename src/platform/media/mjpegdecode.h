// Camera JPEG frames (MJPEG) to bottom-up 24-bit BGR, on libjpeg-turbo.
//
// Many cameras leave the Huffman tables out of their frames and count on
// the standard ones; those are put in when a frame has none. A frame that
// fails to decode, is cut short or has another size is refused with a
// reason; a decoder error never goes further than this object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class MjpegDecoder {
 public:
  MjpegDecoder();
  ~MjpegDecoder();
  MjpegDecoder(const MjpegDecoder&) = delete;
  MjpegDecoder& operator=(const MjpegDecoder&) = delete;

  // Decodes one frame of exactly width x height pixels into bgr (3 * width
  // * height bytes, bottom row first). False with Error() when refused;
  // bgr may then hold part of a picture.
  bool Decode(const std::uint8_t* data, std::size_t size, int width, int height,
              std::uint8_t* bgr);
  const std::string& Error() const { return error_; }

  // Whether the last decoded frame needed the standard Huffman tables.
  bool AddedTables() const { return addedTables_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  bool addedTables_ = false;
};

}  // namespace plat

#include "mjpegdecode.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// The standard Huffman tables of the JPEG standard's annex K.3, which
// camera frames without tables of their own are coded with.
struct StdTable {
  UINT8 bits[17];  // bits[0] unused, as libjpeg keeps them
  UINT8 vals[162];
  int count;
};

constexpr StdTable kDcLuminance = {{0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                   12};
constexpr StdTable kDcChrominance = {{0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                     12};
constexpr StdTable kAcLuminance = {
    {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};
constexpr StdTable kAcChrominance = {
    {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};

// Errors leave the library through a jump back into Decode, never through
// an exit: the decoder stays usable for the next frame.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // Warnings only count; a frame that ended early is taken as cut short.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

// Puts a standard table in a slot. The decoder keeps its tables from frame
// to frame, so an existing one is overwritten rather than replaced.
void PutTable(j_decompress_ptr cinfo, JHUFF_TBL*& slot, const StdTable& t) {
  if (slot == nullptr) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
  std::memset(slot->huffval, 0, sizeof slot->huffval);
  std::memcpy(slot->bits, t.bits, sizeof t.bits);
  std::memcpy(slot->huffval, t.vals, static_cast<std::size_t>(t.count));
}

// Whether the frame's header (up to the start of scan) defines Huffman
// tables. Each segment's length is checked against what is there.
bool HasHuffmanTables(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 2;  // after the start-of-image marker
  while (i < n) {
    if (p[i] != 0xFF) return false;  // not a marker: broken header
    while (i < n && p[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return false;
    const std::uint8_t m = p[i++];
    if (m == 0xC4) return true;
    if (m == 0xDA || m == 0xD9) return false;  // start of scan, end of image
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
    if (n - i < 2) return false;
    const std::size_t len = (std::size_t{p[i]} << 8) | p[i + 1];
    if (len < 2 || len > n - i) return false;
    i += len;
  }
  return false;
}

}  // namespace

struct MjpegDecoder::Impl {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::vector<JSAMPROW> rows;
};

MjpegDecoder::MjpegDecoder() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = &OnError;
  d.err.pub.emit_message = &OnMessage;
  jpeg_create_decompress(&d.cinfo);
}

MjpegDecoder::~MjpegDecoder() { jpeg_destroy_decompress(&impl_->cinfo); }

bool MjpegDecoder::Decode(const std::uint8_t* data, std::size_t size, int width, int height,
                          std::uint8_t* bgr) {
  error_.clear();
  addedTables_ = false;
  if (!data || size < 4 || width <= 0 || height <= 0 || !bgr) {
    error_ = "empty frame";
    return false;
  }
  Impl& d = *impl_;
  j_decompress_ptr cinfo = &d.cinfo;
  d.rows.resize(static_cast<std::size_t>(height));
  const std::size_t stride = 3 * static_cast<std::size_t>(width);
  for (int r = 0; r < height; ++r)
    d.rows[static_cast<std::size_t>(r)] = bgr + static_cast<std::size_t>(height - 1 - r) * stride;
  d.err.truncated = false;
  d.err.message[0] = '\0';

  // Nothing with a destructor lives between here and the jump target.
  if (setjmp(d.err.jump)) {
    jpeg_abort_decompress(cinfo);
    error_ = d.err.message;
    return false;
  }
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  addedTables_ = !HasHuffmanTables(data, size);
  if (addedTables_) {
    PutTable(cinfo, cinfo->dc_huff_tbl_ptrs[0], kDcLuminance);
    PutTable(cinfo, cinfo->ac_huff_tbl_ptrs[0], kAcLuminance);
    PutTable(cinfo, cinfo->dc_huff_tbl_ptrs[1], kDcChrominance);
    PutTable(cinfo, cinfo->ac_huff_tbl_ptrs[1], kAcChrominance);
  }
  if (static_cast<int>(cinfo->image_width) != width || static_cast<int>(cinfo->image_height) != height) {
    jpeg_abort_decompress(cinfo);
    error_ = "frame of " + std::to_string(cinfo->image_width) + "x" +
             std::to_string(cinfo->image_height) + " instead of " + std::to_string(width) + "x" +
             std::to_string(height);
    return false;
  }
  cinfo->out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, d.rows.data() + cinfo->output_scanline,
                        cinfo->output_height - cinfo->output_scanline);
  }
  jpeg_finish_decompress(cinfo);
  if (d.err.truncated) {
    error_ = "frame cut short";
    return false;
  }
  return true;
}

}  // namespace plat

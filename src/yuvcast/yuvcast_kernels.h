// Internal kernel table of yuvcast. A kernel converts two picture rows at a
// time so that each chroma sample is read or computed once per 2x2 block.
// Entry 0 is the plain reference; every other entry must match it byte for
// byte on every input, including which bytes it leaves alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yuvcast {

// Converts `pairs` column pairs of two I420 rows (y0 is the upper row) into
// two BGR rows (bgr0 receives the upper row).
using I420RowsFn = void (*)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                            const uint8_t* v, uint8_t* bgr0, uint8_t* bgr1, int pairs);

// Converts `pairs` column pairs of two BGR rows into two Y rows and one row
// of U and V.
using BgrRowsFn = void (*)(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1,
                           uint8_t* u, uint8_t* v, int pairs);

// Exchanges n bytes of two rows that do not overlap.
using SwapRowsFn = void (*)(uint8_t* a, uint8_t* b, size_t n);

// Converts `pairs` column pairs of one packed 4:2:2 row (Y0 U Y1 V, as
// cameras deliver it) into one BGR row, with the arithmetic of I420 -> BGR.
using YuyvRowFn = void (*)(const uint8_t* yuyv, uint8_t* bgr, int pairs);

struct KernelSet {
  const char* name;
  I420RowsFn i420_to_bgr;
  BgrRowsFn bgr_to_i420;
  SwapRowsFn swap_rows;
  YuyvRowFn yuyv_to_bgr;
};

// Table slots, indexed by the processor-type selector.
enum KernelIndex : int {
  kGeneric = 0,   // reference, straight from the formulas
  kPortable = 1,  // plain C++ written for the compiler's vectoriser
  kSsse3 = 2,
  kAvx2 = 3,
  kAvx512 = 4,      // the 256-bit kernels with AVX-512 VL/BW and VNNI
  kAvx512Vbmi = 5,  // 512-bit kernels with VBMI byte permutes
  kKernelCount = 6,
};

// The kernel set in a slot, or nullptr when this processor cannot run it.
const KernelSet* KernelAt(int index);

// The slot chosen for this processor when the library was loaded.
int SelectedKernel();

// Whole-picture conversions through one kernel set, with the export's checks
// and results. The exports call these with the selected set.
int I420ToBgr(const KernelSet& k, const uint8_t* i420, uint8_t* bgr, int32_t width, int32_t height);
int BgrToI420(const KernelSet& k, const uint8_t* bgr, uint8_t* i420, int32_t width, int32_t height);
int MirrorBgr(const KernelSet& k, uint8_t* bgr, int32_t width, int32_t height);
// A packed 4:2:2 picture (rows `stride` bytes apart, top row first) to
// bottom-up BGR rows of 3*W bytes. Returns 0, or -1 on bad arguments, an odd
// width or a stride shorter than 2*W (nothing is written then).
int YuyvToBgr(const KernelSet& k, const uint8_t* yuyv, size_t stride, uint8_t* bgr, int32_t width,
              int32_t height);

// Reference row kernels; the vector kernels hand their tails to these.
void I420RowsGeneric(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                     uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsGeneric(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                    uint8_t* v, int pairs);
void SwapRowsGeneric(uint8_t* a, uint8_t* b, size_t n);
void YuyvRowGeneric(const uint8_t* yuyv, uint8_t* bgr, int pairs);

// Vector kernels, each in a unit compiled for its instruction set.
void I420RowsPortable(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                      uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsPortable(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                     uint8_t* v, int pairs);
void SwapRowsPortable(uint8_t* a, uint8_t* b, size_t n);
void YuyvRowPortable(const uint8_t* yuyv, uint8_t* bgr, int pairs);
void I420RowsSsse3(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsSsse3(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                  uint8_t* v, int pairs);
void YuyvRowSsse3(const uint8_t* yuyv, uint8_t* bgr, int pairs);
void I420RowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                  uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsAvx2(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                 uint8_t* v, int pairs);
void SwapRowsAvx2(uint8_t* a, uint8_t* b, size_t n);
void YuyvRowAvx2(const uint8_t* yuyv, uint8_t* bgr, int pairs);
void I420RowsAvx512(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                    uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsAvx512(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                   uint8_t* v, int pairs);
void SwapRowsAvx512(uint8_t* a, uint8_t* b, size_t n);
void YuyvRowAvx512(const uint8_t* yuyv, uint8_t* bgr, int pairs);
void I420RowsZmm(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                 uint8_t* bgr0, uint8_t* bgr1, int pairs);
void BgrRowsZmm(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                uint8_t* v, int pairs);

// Fixed-point constants shared by all kernels (BT.601, video range).
namespace coef {
// I420 -> BGR: component = clamp((76284*(Y-16) + c*(chroma-128) + 32768) >> 16)
inline constexpr int32_t kY = 76284;
inline constexpr int32_t kVR = 104595;
inline constexpr int32_t kUG = 25690;
inline constexpr int32_t kVG = 53281;
inline constexpr int32_t kUB = 132186;
// BGR -> I420
inline constexpr int32_t kRY = 16843, kGY = 33030, kBY = 6423, kYOffset = 1081344;
inline constexpr int32_t kBU = 28770, kGU = 19071, kRU = 9699;
inline constexpr int32_t kRV = 28770, kGV = 24117, kBV = 4653;
inline constexpr int32_t kUVOffset = 33521664;

// The per-block chroma terms of I420 -> BGR with the luma offset and the
// rounding folded in, so that component = clamp((kY*Y + C) >> 16).
inline constexpr int32_t kCR0 = -kVR * 128 + 32768 - kY * 16;
inline constexpr int32_t kCG0 = kUG * 128 + kVG * 128 + 32768 - kY * 16;
inline constexpr int32_t kCB0 = -kUB * 128 + 32768 - kY * 16;
// U/V of BGR -> I420 with 256 << 18 added: the stored byte is unchanged and
// the shifted sum lands in 16..240, so vector packs need no wrap-around.
inline constexpr int32_t kUVOffsetPacked = -kUVOffset + (256 << 18);
}  // namespace coef

}  // namespace yuvcast

// Exports of yuvcast, the whole-picture drivers, the kernel table and the
// reference kernels.
#include "yuvcast.h"

#include <climits>
#include <cstring>

#include "yuvcast_kernels.h"

namespace yuvcast {

namespace {

// Converted values can leave 0..255, and a bare cast would wrap them, turning an overbright 256
// into 0.
inline uint8_t Clamp255(int32_t x) { return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x)); }

// The largest buffer a caller can describe with 32-bit sizes: the BGR
// picture of 3*W*H bytes must fit a signed 32-bit count.
bool SizeFits(int32_t width, int32_t height) {
  // Square pictures pass up to 26754 pixels a side, which is 2147329548 bytes; 26755 would need
  // 2147490075, more than INT32_MAX.
  return 3 * static_cast<int64_t>(width) * height <= INT32_MAX;
}

// The drivers call through these pointers without a null check, so a set must fill each entry,
// borrowing another set's kernel where it has none of its own.
const KernelSet kGenericSet{"generic", I420RowsGeneric, BgrRowsGeneric, SwapRowsGeneric,
                            YuyvRowGeneric};
const KernelSet kPortableSet{"portable", I420RowsPortable, BgrRowsPortable, SwapRowsPortable,
                             YuyvRowPortable};
#if defined(YUVCAST_X86)
const KernelSet kSsse3Set{"ssse3", I420RowsSsse3, BgrRowsSsse3, SwapRowsPortable, YuyvRowSsse3};
const KernelSet kAvx2Set{"avx2", I420RowsAvx2, BgrRowsAvx2, SwapRowsAvx2, YuyvRowAvx2};
const KernelSet kAvx512Set{"avx512", I420RowsAvx512, BgrRowsAvx512, SwapRowsAvx512,
                           YuyvRowAvx512};
// Packed 4:2:2 rows gain nothing from 512-bit permutes: the 256-bit kernel.
const KernelSet kAvx512VbmiSet{"avx512vbmi", I420RowsZmm, BgrRowsZmm, SwapRowsAvx512,
                               YuyvRowAvx512};
#endif

bool Supported(int index) {
#if defined(YUVCAST_X86)
  __builtin_cpu_init();  // may run before the library's own start-up code
#endif
  switch (index) {
    case kGeneric:
    case kPortable:
      return true;
#if defined(YUVCAST_X86)
    case kSsse3:
      return __builtin_cpu_supports("ssse3");
    case kAvx2:
      return __builtin_cpu_supports("avx2");
    case kAvx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vnni");
    case kAvx512Vbmi:
      // Goes through the kAvx512 test first because this set borrows SwapRowsAvx512 and
      // YuyvRowAvx512, which need those features as well.
      return Supported(kAvx512) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vbmi");
#endif
    // In a build without YUVCAST_X86 the SIMD indices end up here, so DetectBest passes over them.
    default:
      return false;
  }
}

int DetectBest() {
  // Takes the first supported index from the top, so the kernel indices must rise in order of
  // preference.
  for (int i = kAvx512Vbmi; i > kGeneric; --i)
    if (Supported(i)) return i;
  return kGeneric;
}

// Chosen once when the library is loaded.
const KernelSet* const g_active = KernelAt(SelectedKernel());

// A namespace-scope pointer is zero until its dynamic initialiser has run, so a null g_active
// means "not chosen yet" and the generic set serves that call.
const KernelSet& Active() {
  // A call from another library's start-up code may come before ours ran.
  return g_active != nullptr ? *g_active : kGenericSet;
}

}  // namespace

int SelectedKernel() {
  // A local static is initialised on first use, so this already works while g_active is still
  // being set up, and the CPU is probed once.
  static const int best = DetectBest();
  return best;
}

const KernelSet* KernelAt(int index) {
  if (index < 0 || index >= kKernelCount) return nullptr;
  // Refusing here keeps callers from getting kernels whose instructions this CPU lacks. The index
  // from SelectedKernel has passed the same test or is kGeneric, so g_active does not end up null.
  if (!Supported(index)) return nullptr;
  switch (index) {
    case kGeneric:
      return &kGenericSet;
    case kPortable:
      return &kPortableSet;
#if defined(YUVCAST_X86)
    case kSsse3:
      return &kSsse3Set;
    case kAvx2:
      return &kAvx2Set;
    case kAvx512:
      return &kAvx512Set;
    case kAvx512Vbmi:
      return &kAvx512VbmiSet;
#endif
    default:
      return nullptr;
  }
}

// Each of the pairs is a 2x2 block: two columns in two rows share one U and one V sample. The SIMD
// kernels hand their leftover columns to this function.
void I420RowsGeneric(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                     uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  for (int j = 0; j < pairs; ++j) {
    const int32_t cu = u[j] - 128;
    const int32_t cv = v[j] - 128;
    for (int row = 0; row < 2; ++row) {
      const uint8_t* ys = row == 0 ? y0 : y1;
      uint8_t* out = row == 0 ? bgr0 : bgr1;
      for (int col = 2 * j; col < 2 * j + 2; ++col) {
        const int32_t l = coef::kY * (ys[col] - 16);
        // Adding 32768, half of 65536, makes the shift round to nearest. With U = V = 128 the
        // chroma terms vanish: Y = 16 gives 32768 >> 16 = 0, and a lower Y goes negative and is
        // clamped to 0.
        const int32_t r = (l + coef::kVR * cv + 32768) >> 16;
        const int32_t g = (l - coef::kUG * cu - coef::kVG * cv + 32768) >> 16;
        const int32_t b = (l + coef::kUB * cu + 32768) >> 16;
        out[3 * col + 0] = Clamp255(b);
        out[3 * col + 1] = Clamp255(g);
        out[3 * col + 2] = Clamp255(r);
      }
    }
  }
}

void BgrRowsGeneric(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                    uint8_t* v, int pairs) {
  for (int j = 0; j < pairs; ++j) {
    int32_t sr = 0, sg = 0, sb = 0;
    for (int row = 0; row < 2; ++row) {
      const uint8_t* in = row == 0 ? bgr0 : bgr1;
      uint8_t* ys = row == 0 ? y0 : y1;
      for (int col = 2 * j; col < 2 * j + 2; ++col) {
        const int32_t b = in[3 * col + 0];
        const int32_t g = in[3 * col + 1];
        const int32_t r = in[3 * col + 2];
        // kYOffset is 16 * 65536 + 32768, the black level plus the rounding half, so a black pixel
        // gives 1081344 >> 16 = 16.
        ys[col] = static_cast<uint8_t>(
            (coef::kRY * r + coef::kGY * g + coef::kBY * b + coef::kYOffset) >> 16);
        // The block's sums stay undivided, at most 4 * 255 = 1020 each. The chroma shift of 18 is
        // the 16 fraction bits plus 2 for the division by four, so averaging costs no extra
        // rounding.
        sr += r;
        sg += g;
        sb += b;
      }
    }
    // Only the low 8 bits of the shifted sums are kept.
    u[j] = static_cast<uint8_t>(
        (coef::kBU * sb - coef::kGU * sg - coef::kRU * sr - coef::kUVOffset) >> 18);
    // Dropping the high bits works modulo 256: a shifted sum of -128 is stored as 128.
    v[j] = static_cast<uint8_t>(
        (coef::kRV * sr - coef::kGV * sg - coef::kBV * sb - coef::kUVOffset) >> 18);
  }
}

int I420ToBgr(const KernelSet& k, const uint8_t* i420, uint8_t* bgr, int32_t width,
              int32_t height) {
  if (i420 == nullptr || bgr == nullptr || width <= 0 || height <= 0) return -1;
  if (!SizeFits(width, height)) return -1;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  const uint8_t* ys = i420;
  const uint8_t* us = i420 + w * h;
  // For even sizes this is W*H + (W/2)*(H/2): at 640x480 U starts at 307200 and V at 384000.
  // SizeFits keeps 5 * w * h below 2^32, so it also fits a 32-bit size_t.
  const uint8_t* vs = i420 + (5 * w * h) / 4;
  const size_t stride = 3 * w;
  // Bottom-up output: picture row r lands in buffer row h - 1 - r.
  for (size_t i = 0; i < h / 2; ++i) {
    const uint8_t* y0 = ys + 2 * i * w;
    // The second row of the pair goes one stride lower in memory. With height 5 the pairs fill
    // buffer rows 4 and 3, then 2 and 1, and row 0 stays as it was.
    uint8_t* d0 = bgr + (h - 1 - 2 * i) * stride;
    k.i420_to_bgr(y0, y0 + w, us + i * cw, vs + i * cw, d0, d0 - stride, static_cast<int>(cw));
  }
  // The even part has been written by now, so -1 here does not mean that the output is unchanged.
  return ((width | height) & 1) ? -1 : 0;
}

int BgrToI420(const KernelSet& k, const uint8_t* bgr, uint8_t* i420, int32_t width,
              int32_t height) {
  // A side of 1 holds no complete 2x2 block, so there is nothing to convert.
  if (bgr == nullptr || i420 == nullptr || width < 2 || height < 2) return -1;
  if (!SizeFits(width, height)) return -1;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  uint8_t* ys = i420;
  uint8_t* us = i420 + w * h;
  uint8_t* vs = i420 + (5 * w * h) / 4;
  const size_t stride = 3 * w;
  for (size_t i = 0; i < h / 2; ++i) {
    // Rows are read top-down, while I420ToBgr writes bottom-up. Feeding its output straight back
    // turns the picture over unless MirrorBgr runs in between.
    const uint8_t* s0 = bgr + 2 * i * stride;
    uint8_t* y0 = ys + 2 * i * w;
    k.bgr_to_i420(s0, s0 + stride, y0, y0 + w, us + i * cw, vs + i * cw, static_cast<int>(cw));
  }
  return ((width | height) & 1) ? -1 : 0;
}

void YuyvRowGeneric(const uint8_t* yuyv, uint8_t* bgr, int pairs) {
  for (int j = 0; j < pairs; ++j) {
    // Four bytes Y0 U Y1 V make two pixels, or six bytes of BGR; both pixels use the same U and V.
    const uint8_t* in = yuyv + 4 * j;
    const int32_t cu = in[1] - 128;
    const int32_t cv = in[3] - 128;
    for (int k = 0; k < 2; ++k) {
      const int32_t l = coef::kY * (in[2 * k] - 16);
      const int32_t r = (l + coef::kVR * cv + 32768) >> 16;
      const int32_t g = (l - coef::kUG * cu - coef::kVG * cv + 32768) >> 16;
      const int32_t b = (l + coef::kUB * cu + 32768) >> 16;
      uint8_t* out = bgr + 6 * j + 3 * k;
      out[0] = Clamp255(b);
      out[1] = Clamp255(g);
      out[2] = Clamp255(r);
    }
  }
}

int YuyvToBgr(const KernelSet& k, const uint8_t* yuyv, size_t stride, uint8_t* bgr, int32_t width,
              int32_t height) {
  // An odd width is refused before anything is written, because a pixel pair shares its chroma. An
  // odd height is fine, as each row carries its own.
  if (yuyv == nullptr || bgr == nullptr || width <= 0 || height <= 0 || (width & 1)) return -1;
  if (!SizeFits(width, height)) return -1;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  // A larger stride is allowed: the loop steps by it and the kernel sees only the 2 * w bytes of
  // pixels, so row padding is skipped.
  if (stride < 2 * w) return -1;
  const size_t out = 3 * w;
  // Bottom-up output: picture row r lands in buffer row h - 1 - r.
  for (size_t r = 0; r < h; ++r)
    k.yuyv_to_bgr(yuyv + r * stride, bgr + (h - 1 - r) * out, static_cast<int>(w / 2));
  return 0;
}

void SwapRowsGeneric(uint8_t* a, uint8_t* b, size_t n) {
  // Through a small buffer that stays in the first-level cache.
  alignas(64) uint8_t chunk[1024];
  for (size_t off = 0; off < n; off += sizeof chunk) {
    // The last piece may be short: a row of 5760 bytes goes as five chunks of 1024 and one of 640.
    // The rows must not overlap, since memcpy copies directly between them.
    const size_t len = n - off < sizeof chunk ? n - off : sizeof chunk;
    std::memcpy(chunk, a + off, len);
    std::memcpy(a + off, b + off, len);
    std::memcpy(b + off, chunk, len);
  }
}

int MirrorBgr(const KernelSet& k, uint8_t* bgr, int32_t width, int32_t height) {
  if (bgr == nullptr || width <= 0 || height <= 0) return -1;
  if (!SizeFits(width, height)) return -1;
  // In place, row pair by row pair: no picture-sized buffer, and each byte
  // is read and written once.
  const size_t stride = 3 * static_cast<size_t>(width);
  uint8_t* top = bgr;
  uint8_t* bottom = bgr + (static_cast<size_t>(height) - 1) * stride;
  // With height 5, rows 0 and 4 swap, then 1 and 3, and the loop ends when both pointers meet on
  // row 2. So a kernel is not handed the same row twice, and a single row stays as it is.
  for (; top < bottom; top += stride, bottom -= stride) k.swap_rows(top, bottom, stride);
  return 0;
}

}  // namespace yuvcast

extern "C" {

// The exports only add the kernel choice; argument checks and the return value come from the
// driver.
int i420_rgb24(const uint8_t* i420, uint8_t* bgr, int32_t width, int32_t height) {
  return yuvcast::I420ToBgr(yuvcast::Active(), i420, bgr, width, height);
}

int rgb24_i420(const uint8_t* bgr, uint8_t* i420, int32_t width, int32_t height) {
  return yuvcast::BgrToI420(yuvcast::Active(), bgr, i420, width, height);
}

int rgb_mirror(uint8_t* bgr, int32_t width, int32_t height) {
  return yuvcast::MirrorBgr(yuvcast::Active(), bgr, width, height);
}

}  // extern "C"

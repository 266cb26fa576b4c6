// yuvcast: I420 <-> 24-bit BGR (BT.601, video range, 16.16 fixed point) and a
// vertical flip of 24-bit pictures. Plain C exports; no state between calls.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define YUVCAST_API __attribute__((visibility("default")))
#else
#define YUVCAST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// I420 (Y plane W*H, then U and V planes of (W/2)*(H/2)) to bottom-up BGR
// rows of 3*W bytes. Returns 0, or -1 on bad arguments or an odd size (the
// even part is still converted then; the odd column/row is left untouched).
YUVCAST_API int i420_rgb24(const uint8_t* i420, uint8_t* bgr, int32_t width, int32_t height);

// Top-down BGR rows of 3*W bytes to I420. Returns 0, or -1 on bad arguments
// or an odd size (the even part is still converted then).
YUVCAST_API int rgb24_i420(const uint8_t* bgr, uint8_t* i420, int32_t width, int32_t height);

// Flips a BGR picture of W*H pixels upside down in place. Returns 0, or -1
// on a missing picture or sizes that are not positive or too large.
YUVCAST_API int rgb_mirror(uint8_t* bgr, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

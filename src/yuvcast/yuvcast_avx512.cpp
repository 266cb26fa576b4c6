// The 256-bit kernels built with AVX-512 (VL, BW) and VNNI: fused
// multiply-adds on the same registers.
#define YUVCAST_KERNEL(name) name##Avx512
#define YUVCAST_VNNI 1
#include "yuvcast_avx2_body.h"

// AVX2 kernels.
#define YUVCAST_KERNEL(name) name##Avx2
#include "yuvcast_avx2_body.h"

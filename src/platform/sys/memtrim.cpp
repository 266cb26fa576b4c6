/*
 * Asks glibc to give free heap memory back, keeping no extra reserve.
 */
#include "memtrim.h"

#include <malloc.h>

namespace plat {

void TrimMemory() { ::malloc_trim(0); }

}  // namespace plat

# Camera frames to bottom-up BGR: YUYV against libyuv, MJPEG against
# TurboJPEG of the same libjpeg-turbo.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
pkg_check_modules(BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
dunso_bench(bench_capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_capture.cpp
  LIBS plat_capture yuvcast_static PkgConfig::BENCH_TURBOJPEG ${LIBYUV_LIBRARY})
target_include_directories(bench_capture PRIVATE ${LIBYUV_INCLUDE_DIR}
  ${CMAKE_SOURCE_DIR}/tests/support)

# The skinned controls: a full repaint of the sample layout against bare
# cairo drawing the same pictures, texts and shapes, and three video panels
# at 25 frames a second against swscale and a cairo paint.
pkg_check_modules(V2_BENCH_CTL REQUIRED IMPORTED_TARGET cairo pangocairo libswscale libavutil)
dunso_bench(bench_v2_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_controls.cpp
  LIBS v2_vcl vg_res PkgConfig::V2_BENCH_CTL)
target_compile_definitions(bench_v2_controls PRIVATE DUNSO_BINARY_DIR="${CMAKE_BINARY_DIR}")

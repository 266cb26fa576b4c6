dunso_bench(bench_vgv4 SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_v4.cpp LIBS vg_v4)
pkg_check_modules(BENCH_CAIRO_V4 REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(bench_vgv4 PRIVATE PkgConfig::BENCH_CAIRO_V4)

dunso_bench(bench_vgstdctl SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_stdctl.cpp LIBS vg_vcl)
pkg_check_modules(BENCH_PANGO REQUIRED IMPORTED_TARGET pangocairo)
target_link_libraries(bench_vgstdctl PRIVATE PkgConfig::BENCH_PANGO)

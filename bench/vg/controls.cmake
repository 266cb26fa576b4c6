dunso_bench(bench_vgcontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_controls.cpp LIBS vg_vcl)
pkg_check_modules(BENCH_GLIB REQUIRED IMPORTED_TARGET glib-2.0 cairo)
target_link_libraries(bench_vgcontrols PRIVATE PkgConfig::BENCH_GLIB)

pkg_check_modules(BENCH_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
dunso_bench(bench_v2_gifs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gifs.cpp LIBS v2_piccache PkgConfig::BENCH_PIXBUF)
target_compile_definitions(bench_v2_gifs PRIVATE DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

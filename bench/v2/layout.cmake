# The skin manager: loading a layout from the skin archive, relayout and
# paint on a resize, and reading an archive entry, against libzip and
# pugixml and a bare nine-slice loop.
find_package(pugixml REQUIRED)
pkg_check_modules(V2_BENCH_LIBZIP REQUIRED IMPORTED_TARGET libzip)
dunso_bench(bench_v2_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_layout.cpp
  LIBS v2_vcl pugixml::pugixml PkgConfig::V2_BENCH_LIBZIP)
target_include_directories(bench_v2_layout PRIVATE ${PROJECT_SOURCE_DIR}/tests/libs/v2_vcl)

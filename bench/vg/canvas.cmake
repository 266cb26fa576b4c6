find_package(JPEG REQUIRED)
dunso_bench(bench_canvas SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_canvas.cpp LIBS vg_vcl JPEG::JPEG)
target_include_directories(bench_canvas PRIVATE ${CMAKE_SOURCE_DIR}/bench/quillet)

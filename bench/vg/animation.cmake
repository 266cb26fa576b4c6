dunso_bench(bench_vgani SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vgani.cpp LIBS vg_vcl)
target_include_directories(bench_vgani PRIVATE ${CMAKE_SOURCE_DIR}/bench/quillet)

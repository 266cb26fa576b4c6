dunso_bench(bench_v2_slice SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_slice.cpp LIBS v2_vcl)

dunso_bench(bench_memmng SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memmng.cpp LIBS quillet_static)
dunso_bench(bench_memhash SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memhash.cpp LIBS quillet_static)

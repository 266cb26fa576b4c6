dunso_bench(bench_wave SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_wave.cpp LIBS quillet_static)

# Relay fan-out (packets x receivers) against a bare sendmmsg loop.
dunso_bench(bench_avtrans SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_avtrans.cpp LIBS quillet_static)

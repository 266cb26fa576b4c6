# Room users against std::unordered_map; a chat line's template fill with
# decoded templates kept against decoding the template for every line.
dunso_bench(bench_roomdata SOURCES ${CMAKE_CURRENT_LIST_DIR}/roomdata_bench.cpp LIBS client_core)
target_compile_definitions(bench_roomdata PRIVATE DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

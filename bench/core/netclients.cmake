# Room packet hand-over rate and latency under a burst of arrivals from the
# scripted room server.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/client/core/uRoom3NetMng.cpp)
  dunso_bench(bench_netclients SOURCES ${CMAKE_CURRENT_LIST_DIR}/netclients_bench.cpp LIBS client_core)
  target_compile_definitions(bench_netclients PRIVATE DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()

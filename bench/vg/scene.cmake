dunso_bench(bench_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scene.cpp LIBS vg_vcl)
# Instruction counts need callgrind's client requests; without the header
# the benchmark times only.
find_path(DUNSO_VALGRIND_INCLUDE valgrind/callgrind.h)
if(DUNSO_VALGRIND_INCLUDE)
  target_include_directories(bench_scene PRIVATE ${DUNSO_VALGRIND_INCLUDE})
  target_compile_definitions(bench_scene PRIVATE DUNSO_HAVE_CALLGRIND=1)
endif()

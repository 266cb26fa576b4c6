# A 256 MB file from python's http.server: THttpDownload with a counting
# progress handler against `curl -s -o`.
dunso_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_download.cpp LIBS quillet_static)
target_include_directories(bench_download PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
  ${CMAKE_SOURCE_DIR}/tests/libs/quillet)
target_compile_definitions(bench_download PRIVATE DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

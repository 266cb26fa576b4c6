# The sanitiser of HTML from other users on typical broadcasts, against the
# plain-text escape every chat value already goes through.
dunso_bench(bench_sanitize SOURCES ${CMAKE_CURRENT_LIST_DIR}/sanitize_bench.cpp LIBS client_core)

# One-row lookups through the SQL-over-UDP server against SQLite's own API.
find_package(SQLite3 REQUIRED)
dunso_bench(bench_sqludp SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sqludp.cpp
  LIBS quillet_static SQLite::SQLite3)

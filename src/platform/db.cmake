# SQL databases: SQLite (embedded default) and PostgreSQL through libpq.
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
add_library(plat_db STATIC
  ${CMAKE_CURRENT_LIST_DIR}/db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_sqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_pg.cpp)
target_include_directories(plat_db PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_db PUBLIC platform PRIVATE SQLite::SQLite3 PostgreSQL::PostgreSQL)

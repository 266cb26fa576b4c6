dunso_test(test_platform_db platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/db_test.cpp
  LIBS plat_db TIMEOUT 60)

# Ending a program from outside through its loop.
dunso_test(test_platform_stopsignals platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stopsignals_test.cpp LIBS platform)

dunso_test(test_shared_intf shared
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/intf_test.cpp
  LIBS shared)

dunso_test(intf_test shared
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/intf_test.cpp
  LIBS shared)

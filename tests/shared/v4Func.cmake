# The helper object Tv4Func; its log test binds the monitor port.
dunso_test(test_shared_v4func shared SOURCES ${CMAKE_CURRENT_LIST_DIR}/v4Func_test.cpp
  LIBS shared_v4func LOCK port18001 TIMEOUT 60)

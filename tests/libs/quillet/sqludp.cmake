dunso_test(test_quillet_bufcmd quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bufcmd_test.cpp
  LIBS quillet_static TIMEOUT 60)

dunso_test(test_quillet_bufcmd quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bufcmd_test.cpp
  LIBS quillet_static TIMEOUT 60)
dunso_test(test_quillet_sqludp quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sqludp_test.cpp
  LIBS quillet_static TIMEOUT 60)

dunso_test(test_quillet_memmng quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memmng_test.cpp
  LIBS quillet_static)

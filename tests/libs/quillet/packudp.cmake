dunso_test(test_quillet_scrambler quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrambler_test.cpp
  LIBS quillet_static)
dunso_test(test_quillet_reassembly quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reassembly_test.cpp
  LIBS quillet_static)

dunso_test(test_quillet_dsound quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsound_test.cpp
  LIBS quillet_static
  TIMEOUT 60)
target_include_directories(test_quillet_dsound PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

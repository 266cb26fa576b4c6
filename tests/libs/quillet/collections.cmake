dunso_test(test_quillet_collections quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/collections_test.cpp
  LIBS quillet_static)
dunso_test(test_quillet_packlist quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packlist_test.cpp
  LIBS quillet_static)

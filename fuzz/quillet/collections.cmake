dunso_fuzz(fuzz_collections SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_collections.cpp LIBS quillet_static)

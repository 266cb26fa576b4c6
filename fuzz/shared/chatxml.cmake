dunso_fuzz(fuzz_chatxml SOURCES ${CMAKE_CURRENT_LIST_DIR}/chatxml_fuzz.cpp LIBS shared)

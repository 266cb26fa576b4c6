dunso_fuzz(fuzz_roomdata SOURCES ${CMAKE_CURRENT_LIST_DIR}/roomdata_fuzz.cpp LIBS client_core)

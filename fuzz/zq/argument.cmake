dunso_fuzz(fuzz_zq_argument SOURCES ${CMAKE_CURRENT_LIST_DIR}/argument_fuzz.cpp LIBS zq_effect)

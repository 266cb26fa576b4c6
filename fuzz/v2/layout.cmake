# Layout documents (the skin archive's XML) loaded into a skin manager.
dunso_fuzz(fuzz_v2_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_fuzz.cpp LIBS v2_vcl_fuzz)
target_include_directories(fuzz_v2_layout PRIVATE ${PROJECT_SOURCE_DIR}/tests/libs/v2_vcl)

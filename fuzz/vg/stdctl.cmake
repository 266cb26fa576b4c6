# Skins with the standard controls: object text read into a live tree,
# styled, painted and written back.
dunso_fuzz(fuzz_vg_stdctl SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vg_stdctl.cpp LIBS vg_vcl_fuzz)
target_include_directories(fuzz_vg_stdctl PRIVATE ${PROJECT_SOURCE_DIR}/tests/libs/vg_vcl)

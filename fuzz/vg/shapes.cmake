# Skins with shapes: object text read into a live tree and painted.
dunso_fuzz(fuzz_vg_shapes SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vg_shapes.cpp LIBS vg_vcl_fuzz)
target_include_directories(fuzz_vg_shapes PRIVATE ${PROJECT_SOURCE_DIR}/tests/libs/vg_vcl)

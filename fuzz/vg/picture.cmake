# Picture decoders (PNG, JPEG, GIF, BMP) on outside bytes.
dunso_fuzz(fuzz_vg_picture SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vg_picture.cpp LIBS vg_vcl_fuzz)

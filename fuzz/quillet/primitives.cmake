dunso_fuzz(fuzz_zip_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_zip_reader.cpp LIBS quillet_static)
dunso_fuzz(fuzz_prim_decoders SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_prim_decoders.cpp LIBS quillet_prim)

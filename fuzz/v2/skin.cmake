# Skin layouts of the registered skinned controls with the pictures they
# name, both taken from the input.
dunso_fuzz(fuzz_v2_skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_fuzz.cpp LIBS v2_vcl_fuzz)

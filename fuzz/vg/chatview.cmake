dunso_fuzz(fuzz_vg_chatview SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vg_chatview.cpp LIBS vg_web)

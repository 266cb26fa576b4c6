dunso_fuzz(fuzz_drop_urilist SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_urilist_fuzz.cpp LIBS plat_ui)

dunso_fuzz(fuzz_mjpeg_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/mjpeg_fuzz.cpp LIBS plat_capture)

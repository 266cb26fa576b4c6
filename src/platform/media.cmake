# Sound output: a mixer of several voices on an SDL2 audio device, and the
# wave-file reader that feeds it.
pkg_check_modules(PLAT_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(plat_media STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wavefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soundout.cpp)
target_include_directories(plat_media PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_media PUBLIC platform PRIVATE PkgConfig::PLAT_SDL2)

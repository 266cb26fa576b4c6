# Pictures and fonts: decoders and encoders on libpng, libjpeg-turbo and
# giflib; fontconfig set-up. The scene canvas on cairo and pango links this.
pkg_check_modules(GFX REQUIRED IMPORTED_TARGET cairo pango pangocairo libpng fontconfig)
find_package(JPEG REQUIRED)
add_library(plat_gfx STATIC ${CMAKE_CURRENT_LIST_DIR}/gfx.cpp ${CMAKE_CURRENT_LIST_DIR}/gfx_fonts.cpp)
target_include_directories(plat_gfx PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_gfx PUBLIC platform PkgConfig::GFX PRIVATE JPEG::JPEG gif)

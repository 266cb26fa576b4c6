# Zip archives for reading, on libzip.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(plat_zip STATIC ${CMAKE_CURRENT_LIST_DIR}/ziparchive.cpp)
target_include_directories(plat_zip PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_zip PUBLIC platform PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB)

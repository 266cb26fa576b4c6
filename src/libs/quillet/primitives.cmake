# Primitives: checksums, ciphers, Base64, the string scrambler, zlib helpers,
# the zip readers, the memory stream and the function object. They form a
# library of their own so the older class libraries can build the same
# classes again.
add_library(quillet_prim STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uv4Crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Blowfish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Des.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4StrCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Zlib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4AnsiPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4MemoryStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4UnZip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Checksum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4LB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Function.cpp)
target_include_directories(quillet_prim PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(quillet_prim PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
target_link_libraries(quillet_prim PUBLIC shared platform plat_zip plat_sys ZLIB::ZLIB)
target_link_libraries(quillet_static PUBLIC quillet_prim)
# The exports live in the library itself so the shared library keeps them.
target_sources(quillet_static PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uv4PrimExports.cpp)

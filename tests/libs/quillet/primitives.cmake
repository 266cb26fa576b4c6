find_package(OpenSSL REQUIRED)
dunso_test(test_quillet_checksum quillet SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksum_test.cpp
  LIBS quillet_prim OpenSSL::Crypto ZLIB::ZLIB)
dunso_test(test_quillet_cipher quillet SOURCES ${CMAKE_CURRENT_LIST_DIR}/cipher_test.cpp
  LIBS quillet_prim)
dunso_test(test_quillet_zlib quillet SOURCES ${CMAKE_CURRENT_LIST_DIR}/zlib_test.cpp
  LIBS quillet_prim)
foreach(t test_quillet_checksum test_quillet_cipher test_quillet_zlib)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
endforeach()
dunso_test(test_quillet_unzip quillet SOURCES ${CMAKE_CURRENT_LIST_DIR}/unzip_test.cpp LIBS quillet_static)
target_include_directories(test_quillet_unzip PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
dunso_test(test_quillet_prim_objects quillet SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp LIBS quillet_static)
target_include_directories(test_quillet_prim_objects PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

find_package(OpenSSL REQUIRED)
pkg_check_modules(BENCH_LIBZIP REQUIRED IMPORTED_TARGET libzip)
dunso_bench(bench_primitives SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_bench.cpp
  LIBS quillet_static OpenSSL::Crypto ZLIB::ZLIB PkgConfig::BENCH_LIBZIP)

if(TARGET plat_net)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
dunso_bench(bench_packudp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_packudp.cpp
  LIBS quillet_static plat_net PkgConfig::ENET)
endif()

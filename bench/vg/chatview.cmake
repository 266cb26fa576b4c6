if(DUNSO_GTK)
  # The chat view against WebKit's own document load and a bare text view.
  dunso_bench(bench_chatview SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chatview.cpp LIBS vg_web shared plat_gfx)
  pkg_check_modules(BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  target_link_libraries(bench_chatview PRIVATE PkgConfig::BENCH_WEBKIT)
endif()

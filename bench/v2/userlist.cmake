# The room's user list (10,000 owner-drawn rows) against a plain GtkTreeView
# on a list store of the same rows: adding, removing by id, and scrolling a
# page a step with a full redraw. Runs itself under xvfb-run without a
# display.
if(DUNSO_GTK)
  pkg_check_modules(V2_BENCH_USERLIST REQUIRED IMPORTED_TARGET gtk+-3.0)
  dunso_bench(bench_v2_userlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_userlist.cpp
    LIBS vg_lists plat_ui PkgConfig::V2_BENCH_USERLIST)
endif()

# Windows: a GTK 3 backend for real use (unless DUNSO_GTK is off) and a
# headless one for tests and tools.
add_library(plat_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_headless.cpp)
target_include_directories(plat_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_ui PUBLIC platform plat_gfx PRIVATE PkgConfig::PLAT_GLIB)
if(DUNSO_GTK)
  pkg_check_modules(PLAT_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_sources(plat_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_gtk.cpp)
  target_compile_definitions(plat_ui PRIVATE DUNSO_HAVE_GTK=1)
  target_link_libraries(plat_ui PRIVATE PkgConfig::PLAT_GTK3)
endif()
# Forms and window controls on top of the windows.
target_sources(plat_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/forms.cpp)

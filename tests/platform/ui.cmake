if(TARGET plat_ui)
dunso_test(test_platform_ui platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp
  LIBS plat_ui)
if(DUNSO_GTK)
  # A real GTK window on a virtual X server, photographed from outside.
  add_executable(ui_gtk_smoke ${CMAKE_CURRENT_LIST_DIR}/ui_gtk_smoke.cpp)
  target_link_libraries(ui_gtk_smoke PRIVATE plat_ui)
  add_test(NAME ui_gtk_smoke
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_xvfb.sh $<TARGET_FILE:ui_gtk_smoke>)
  set_tests_properties(ui_gtk_smoke PROPERTIES LABELS platform TIMEOUT 60
    SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb)
endif()
endif()

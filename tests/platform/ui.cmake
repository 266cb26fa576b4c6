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

  # Drops, hints and input-method keys on a real GTK window; drags made with
  # XTEST from a second window of the same program.
  pkg_check_modules(UI_INPUT_TEST REQUIRED IMPORTED_TARGET gtk+-3.0 x11 xtst)
  add_executable(ui_gtk_input ${CMAKE_CURRENT_LIST_DIR}/ui_gtk_input.cpp)
  target_link_libraries(ui_gtk_input PRIVATE plat_ui PkgConfig::UI_INPUT_TEST)
  add_test(NAME ui_gtk_input
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_xvfb.sh $<TARGET_FILE:ui_gtk_input>)
  set_tests_properties(ui_gtk_input PROPERTIES LABELS platform TIMEOUT 60
    SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb)
endif()
endif()

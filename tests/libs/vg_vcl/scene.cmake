dunso_test(test_vg_scene vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_scene_test.cpp LIBS vg_vcl)

dunso_test(test_vg_visual vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_visual_test.cpp LIBS vg_vcl)
dunso_test(test_vg_visualpaint vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_visualpaint_test.cpp LIBS vg_vcl)

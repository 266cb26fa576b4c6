dunso_test(test_vg_animation vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_animation_test.cpp LIBS vg_vcl)

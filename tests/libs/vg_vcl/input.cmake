# Input operations of visual objects and the float property animation.
dunso_test(test_vg_input vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_input_test.cpp LIBS vg_vcl)
dunso_test(test_vg_ani vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_ani_test.cpp LIBS vg_vcl)

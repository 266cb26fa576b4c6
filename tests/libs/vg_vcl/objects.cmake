dunso_test(test_vg_objects vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_objects_test.cpp LIBS vg_vcl)

dunso_test(test_vg_eval vg SOURCES ${CMAKE_CURRENT_LIST_DIR}/vg_eval_test.cpp LIBS vg_vcl)

dunso_test(test_vg_paint vg SOURCES vg_paint_test.cpp LIBS vg_vcl)
dunso_test(test_vg_canvas vg SOURCES vg_canvas_test.cpp LIBS vg_vcl)

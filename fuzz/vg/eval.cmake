# Position formulas: the evaluator both skinned frameworks lay objects out by.
dunso_fuzz(fuzz_vg_eval SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vg_eval.cpp LIBS vg_vcl_fuzz)

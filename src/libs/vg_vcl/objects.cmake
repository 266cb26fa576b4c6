# The basic shapes: rectangle and text.
target_sources(vg_vcl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vg_objects.cpp)

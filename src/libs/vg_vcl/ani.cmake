# The standard property animations.
target_sources(vg_vcl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vg_ani.cpp)

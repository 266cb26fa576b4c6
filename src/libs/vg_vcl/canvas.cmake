# Pictures, brushes, gradients, fonts, the canvas on cairo and pango, and the
# effect base.
target_sources(vg_vcl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vg_bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_brush.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_canvascairo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_effect.cpp
)
target_link_libraries(vg_vcl PUBLIC plat_gfx)

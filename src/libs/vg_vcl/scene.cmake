# The scene control on a form and the frame that shows another scene's
# content; sounds come from the class library's player.
target_sources(vg_vcl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vg_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vg_sceneclasses.cpp)
target_link_libraries(vg_vcl PUBLIC plat_ui shared quillet_static)

# The chat views' gift lines: the lucky-gift prize banner icon/roomprice.jpg
# (drawn as SVG, rendered, turned into a JPEG by ffmpeg) on which the client
# writes the prize counts and text, and the gift pictures pic/<id + 100>.gif
# of the room data's gifts (drawn as SVG, rendered, turned into one-frame
# GIF by icon/pngtogif.py).
find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(FFMPEG ffmpeg REQUIRED)

set(_gv_png ${CMAKE_BINARY_DIR}/asset-pics/giftview)
add_custom_command(OUTPUT ${DUNSO_APP_DIR}/icon/roomprice.jpg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gv_png} ${DUNSO_APP_DIR}/icon
  COMMAND ${RSVG_CONVERT} --format png --background-color white --output ${_gv_png}/roomprice.png
    ${DUNSO_ASSETS_DIR}/icon/roomprice.svg
  COMMAND ${FFMPEG} -loglevel error -y -i ${_gv_png}/roomprice.png -q:v 2 ${DUNSO_APP_DIR}/icon/roomprice.jpg
  DEPENDS ${DUNSO_ASSETS_DIR}/icon/roomprice.svg
  COMMENT "Making icon/roomprice.jpg"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/icon/roomprice.jpg)

# Picture number: drawing.
set(_gv_gifts 105:rose 107:107 109:giftbox 111:giftbox 112:giftbox 142:giftbox 160:giftbox 161:giftbox)
foreach(_g ${_gv_gifts})
  string(REPLACE ":" ";" _pair ${_g})
  list(GET _pair 0 _num)
  list(GET _pair 1 _svg)
  add_custom_command(OUTPUT ${DUNSO_APP_DIR}/pic/${_num}.gif
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gv_png} ${DUNSO_APP_DIR}/pic
    COMMAND ${RSVG_CONVERT} --format png --width 24 --height 24 --output ${_gv_png}/${_num}.png
      ${DUNSO_ASSETS_DIR}/pic/${_svg}.svg
    COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${_gv_png}/${_num}.png ${DUNSO_APP_DIR}/pic/${_num}.gif
    DEPENDS ${DUNSO_ASSETS_DIR}/pic/${_svg}.svg ${DUNSO_ASSETS_DIR}/icon/pngtogif.py
      ${CMAKE_SOURCE_DIR}/cmake/pngread.py
    COMMENT "Making pic/${_num}.gif"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/pic/${_num}.gif)
endforeach()

# What the client reads at start-up: the server lines and program settings,
# the tray icon, and the login window's scene file with its pictures (drawn
# as SVG, rendered, and carried inside the scene file).
dunso_asset_copy(Config/server.xml Config/server.xml)
dunso_asset_copy(Config/set.xml Config/set.xml)

find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_pics ${CMAKE_BINARY_DIR}/asset-pics)

# skin\oem\tray.ico: the SVG rendered to PNG, wrapped as a BMP icon.
add_custom_command(OUTPUT ${DUNSO_APP_DIR}/skin/oem/tray.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pics} ${DUNSO_APP_DIR}/skin/oem
  COMMAND ${RSVG_CONVERT} --format png --output ${_pics}/tray.png ${DUNSO_ASSETS_DIR}/skin/oem/tray.svg
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/icowrap.py ${_pics}/tray.png ${DUNSO_APP_DIR}/skin/oem/tray.ico
  DEPENDS ${DUNSO_ASSETS_DIR}/skin/oem/tray.svg ${CMAKE_SOURCE_DIR}/cmake/icowrap.py ${CMAKE_SOURCE_DIR}/cmake/pngread.py
  COMMENT "Wrapping skin/oem/tray.ico"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/skin/oem/tray.ico)

# skin\ui\LoginForm.ui
set(_login ${DUNSO_ASSETS_DIR}/skin/ui/login)
add_custom_command(OUTPUT ${DUNSO_APP_DIR}/skin/ui/LoginForm.ui
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pics} ${DUNSO_APP_DIR}/skin/ui
  COMMAND ${RSVG_CONVERT} --format png --output ${_pics}/login_bg.png ${_login}/bg.svg
  COMMAND ${RSVG_CONVERT} --format png --output ${_pics}/login_hd.png ${_login}/hd.svg
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/uiembed.py ${_login}/LoginForm.ui.in
    ${DUNSO_APP_DIR}/skin/ui/LoginForm.ui bg=${_pics}/login_bg.png hd=${_pics}/login_hd.png
  DEPENDS ${_login}/LoginForm.ui.in ${_login}/bg.svg ${_login}/hd.svg ${CMAKE_SOURCE_DIR}/cmake/uiembed.py
  COMMENT "Making skin/ui/LoginForm.ui"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/skin/ui/LoginForm.ui)

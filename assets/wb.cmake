# The scene file, pictures, cursors and sounds of the treasure dig window
# (wb/wbskin.py writes them; --list names them).
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/wb/wbskin.py --list
  OUTPUT_VARIABLE _wb_files RESULT_VARIABLE _wb_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _wb_rc EQUAL 0)
  message(FATAL_ERROR "wb/wbskin.py --list failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUNSO_ASSETS_DIR}/wb/wbskin.py)
string(REPLACE "\n" ";" _wb_files "${_wb_files}")
list(TRANSFORM _wb_files PREPEND ${DUNSO_APP_DIR}/)
add_custom_command(OUTPUT ${_wb_files}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/wb/wbskin.py ${DUNSO_APP_DIR}/wb
  DEPENDS ${DUNSO_ASSETS_DIR}/wb/wbskin.py ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py ${DUNSO_ASSETS_DIR}/icon/svgpics.py
          ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
  COMMENT "Writing the treasure dig window's scene file, pictures, cursors and sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_wb_files})

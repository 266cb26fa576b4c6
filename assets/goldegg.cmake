# The scene file, pictures, cursors and sounds of the golden egg window
# (GoldEgg/eggskin.py writes them; --list names them).
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py --list
  OUTPUT_VARIABLE _goldegg_files RESULT_VARIABLE _goldegg_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _goldegg_rc EQUAL 0)
  message(FATAL_ERROR "GoldEgg/eggskin.py --list failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py)
string(REPLACE "\n" ";" _goldegg_files "${_goldegg_files}")
list(TRANSFORM _goldegg_files PREPEND ${DUNSO_APP_DIR}/)
add_custom_command(OUTPUT ${_goldegg_files}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py ${DUNSO_APP_DIR}/GoldEgg
  DEPENDS ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py ${DUNSO_ASSETS_DIR}/GoldEgg/eggskin.py ${DUNSO_ASSETS_DIR}/icon/svgpics.py
          ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
  COMMENT "Writing the golden egg window's scene file, pictures, cursors and sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_goldegg_files})

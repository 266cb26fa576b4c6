# The room's gift windows: their six scene files (skin/ui/gifts/giftskin.py
# writes them), and the pictures they show (pic/giftpics.py draws them):
# gift cells and hint pictures, seals, the eraser and the icon legend.
find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(_gift_ui)
foreach(_ui GiftHintForm.ui SealForm.UI IconNoteForm.UI WinForm.UI BatchGiveForm.UI CheckForm.UI)
  list(APPEND _gift_ui ${DUNSO_APP_DIR}/skin/ui/${_ui})
endforeach()
add_custom_command(OUTPUT ${_gift_ui}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/skin/ui/gifts/giftskin.py ${DUNSO_APP_DIR}/skin/ui
  DEPENDS ${DUNSO_ASSETS_DIR}/skin/ui/gifts/giftskin.py ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
  COMMENT "Writing the gift windows' scene files"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_gift_ui})

set(_gift_pics_script ${DUNSO_ASSETS_DIR}/pic/giftpics.py)
execute_process(COMMAND ${PYTHON3} ${_gift_pics_script} --list
  OUTPUT_VARIABLE _gift_pics RESULT_VARIABLE _gift_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _gift_rc EQUAL 0)
  message(FATAL_ERROR "${_gift_pics_script} --list failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_gift_pics_script})
string(REPLACE "\n" ";" _gift_pics "${_gift_pics}")
set(_gift_pic_files)
foreach(_f ${_gift_pics})
  list(APPEND _gift_pic_files ${DUNSO_APP_DIR}/${_f})
endforeach()
add_custom_command(OUTPUT ${_gift_pic_files}
  COMMAND ${PYTHON3} ${_gift_pics_script} ${DUNSO_APP_DIR}
  DEPENDS ${_gift_pics_script} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${CMAKE_SOURCE_DIR}/cmake/pngread.py
  COMMENT "Drawing the gift windows' pictures"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_gift_pic_files})

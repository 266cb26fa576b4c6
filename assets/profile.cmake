# The profile windows: their four scene files (skin/ui/profile/profileskin.py
# writes them), the province and city lists, the face pictures of the four
# face groups and the grade icons (drawn by scripts straight to PNG, being
# hundreds of small pictures), and the car pictures of the user hint card.
find_program(PYTHON3 python3 REQUIRED)

set(_profile_ui)
foreach(_ui UserSetForm UserInfoForm FaceSelForm UserHintForm)
  list(APPEND _profile_ui ${DUNSO_APP_DIR}/skin/ui/${_ui}.UI)
endforeach()
add_custom_command(OUTPUT ${_profile_ui}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py ${DUNSO_APP_DIR}/skin/ui
  DEPENDS ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
  COMMENT "Writing the profile windows' scene files"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_profile_ui})

dunso_asset_copy(res/province.xml res/province.xml)
dunso_asset_copy(res/City.xml res/City.xml)

# Lists of what a drawing script writes, read at configure time.
function(_profile_script_outputs script outdir comment)
  execute_process(COMMAND ${PYTHON3} ${script} --list
    OUTPUT_VARIABLE _list RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${script} --list failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  string(REPLACE "\n" ";" _list "${_list}")
  set(_files)
  foreach(_f ${_list})
    list(APPEND _files ${DUNSO_APP_DIR}/${outdir}/${_f})
  endforeach()
  add_custom_command(OUTPUT ${_files}
    COMMAND ${PYTHON3} ${script} ${DUNSO_APP_DIR}/${outdir}
    DEPENDS ${script}
    COMMENT "${comment}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_files})
endfunction()
_profile_script_outputs(${DUNSO_ASSETS_DIR}/face/faces.py face "Drawing the face pictures (face/*_2.png)")
_profile_script_outputs(${DUNSO_ASSETS_DIR}/icon/grades.py icon "Drawing the grade icons (icon/H*.PNG)")

dunso_asset_svg(car/car1.svg car/car1_ico.png WIDTH 20 HEIGHT 20)
dunso_asset_svg(car/car1.svg car/car1.png)

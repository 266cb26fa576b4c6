# The emoticon picker: its scene file, and the Emotion folder that
# Emotion/emotions.py draws (the description file, every emoticon's
# animation made from SVG frames, the still pictures in small/).
dunso_asset_copy(skin/ui/emotion/EmotionForm2.UI skin/ui/EmotionForm2.UI)

find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_emotion_script ${DUNSO_ASSETS_DIR}/Emotion/emotions.py)
execute_process(COMMAND ${PYTHON3} ${_emotion_script} --list
  OUTPUT_VARIABLE _emotion_list RESULT_VARIABLE _emotion_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _emotion_rc EQUAL 0)
  message(FATAL_ERROR "Emotion/emotions.py --list failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_emotion_script})
string(REPLACE "\n" ";" _emotion_list "${_emotion_list}")
set(_emotion_files)
foreach(_f ${_emotion_list})
  list(APPEND _emotion_files ${DUNSO_APP_DIR}/Emotion/${_f})
endforeach()
add_custom_command(OUTPUT ${_emotion_files}
  COMMAND ${PYTHON3} ${_emotion_script} ${RSVG_CONVERT} ${CMAKE_BINARY_DIR}/asset-pics/emotion
    ${DUNSO_APP_DIR}/Emotion
  DEPENDS ${_emotion_script} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${CMAKE_SOURCE_DIR}/cmake/pngread.py
  COMMENT "Drawing the emoticons (Emotion/*.gif, small/*.png, Emotion.xml)"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_emotion_files})

# The room's loudspeaker bar and horn editor: the editor's scene file, the
# bar's style sheet, the four loudspeaker pictures the templates name and
# the three sounds of the loudspeaker kinds (made by wav/tones.py). Included
# after room.cmake, whose GIF rule it uses.
dunso_asset_copy(skin/ui/horn/HornForm.ui skin/ui/HornForm.ui)
dunso_asset_copy(Config/view_xlb.css Config/view_xlb.css)
foreach(_pic x_s x_b x_m x_g)
  _room_asset_gif(icon/${_pic}.svg icon/${_pic}.gif)
endforeach()

set(_horn_wav ${DUNSO_APP_DIR}/wav/x_s.wav ${DUNSO_APP_DIR}/wav/x_b.wav ${DUNSO_APP_DIR}/wav/x_m.wav)
add_custom_command(OUTPUT ${_horn_wav}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/wav/tones.py ${DUNSO_APP_DIR}/wav
  DEPENDS ${DUNSO_ASSETS_DIR}/wav/tones.py
  COMMENT "Writing wav/x_s.wav, x_b.wav and x_m.wav"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_horn_wav})

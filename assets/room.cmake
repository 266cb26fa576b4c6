# The room window: its three scene files (one per screen size, written by
# skin/ui/room/roomskin.py from one description), the pictures they name,
# the video slots' layouts (packed with the other layouts by skin.cmake and
# also kept on disk, where the slots read them outside release mode) with
# their pictures, the chat views' own buttons, the entry line shown for a
# user with a car, and the icons of the chat templates.
find_program(PYTHON3 python3 REQUIRED)

set(_room_ui)
foreach(_size B M S)
  list(APPEND _room_ui ${DUNSO_APP_DIR}/skin/ui/RoomFormH3_${_size}.ui)
endforeach()
add_custom_command(OUTPUT ${_room_ui}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/skin/ui/room/roomskin.py ${DUNSO_APP_DIR}/skin/ui
  DEPENDS ${DUNSO_ASSETS_DIR}/skin/ui/room/roomskin.py
  COMMENT "Writing skin/ui/RoomFormH3_B.ui, _M.ui and _S.ui"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_room_ui})

# Pictures of the room and of the video slots (skin/Chat/Room/pictures.py
# draws them); the slots' "nobody sends" picture in one size per slot size.
foreach(_pic logo bar money gold gift horn gift_ef B_Mic2 B_Mic3 b_lock b_nolock AudioOut AudioIn
        app_usercenter app_score2money app_dice app_car app_sumbo app_guess app_wb app_eraser app_vokta
        app_tarnel app_nn app_egg
        slot_bg v_video v_audio v_cap v_zoom v_recvideo v_recaudio v_set v_cancel v_get v_mng)
  dunso_asset_svg(skin/Chat/Room/${_pic}.svg skin/Chat/Room/${_pic}.png)
endforeach()
dunso_asset_svg(skin/Chat/Room/VideoClose.svg skin/oem/VideoClose_B.png WIDTH 296 HEIGHT 222)
dunso_asset_svg(skin/Chat/Room/VideoClose.svg skin/oem/VideoClose_M.png WIDTH 244 HEIGHT 183)
dunso_asset_svg(skin/Chat/Room/VideoClose.svg skin/oem/VideoClose_S.png WIDTH 180 HEIGHT 135)
dunso_asset_svg(skin/Common/B_Lock.svg skin/Common/B_Lock.png)
dunso_asset_svg(skin/Common/B_Clear.svg skin/Common/B_Clear.png)

foreach(_layout VideoForm VideoForm2)
  dunso_asset_copy(skin/ui/${_layout}.xml skin/ui/${_layout}.xml)
endforeach()

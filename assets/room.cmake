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
# The small face a microphone slot shows beside its holder's name.
dunso_asset_svg(face/1001_2.svg face/1001_1.PNG WIDTH 16 HEIGHT 16)
dunso_asset_svg(skin/Common/B_Lock.svg skin/Common/B_Lock.png)
dunso_asset_svg(skin/Common/B_Clear.svg skin/Common/B_Clear.png)

foreach(_layout VideoForm VideoForm2 LocalVideoForm)
  dunso_asset_copy(skin/ui/${_layout}.xml skin/ui/${_layout}.xml)
endforeach()

# config\loginShow.htm: the entry line of a user who has a car.
dunso_asset_copy(Config/loginShow.htm Config/loginShow.htm)
# config\view.css: the style sheet of the room's chat views.
dunso_asset_copy(Config/view.css Config/view.css)

# GIF pictures (the form the templates and the user lists name): drawn as
# SVG, rendered, and turned into one-frame GIF by icon/pngtogif.py.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
function(_room_asset_gif src out)
  set(png ${CMAKE_BINARY_DIR}/asset-pics/gif/${out}.png)
  set(dest ${DUNSO_APP_DIR}/${out})
  get_filename_component(pngdir ${png} DIRECTORY)
  get_filename_component(dir ${dest} DIRECTORY)
  add_custom_command(OUTPUT ${dest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pngdir} ${dir}
    COMMAND ${RSVG_CONVERT} --format png --output ${png} ${DUNSO_ASSETS_DIR}/${src}
    COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${png} ${dest}
    DEPENDS ${DUNSO_ASSETS_DIR}/${src} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${CMAKE_SOURCE_DIR}/cmake/pngread.py
    COMMENT "Making ${out}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${dest})
endfunction()
foreach(_sign Sys2 Sys3 Sys4)
  _room_asset_gif(icon/${_sign}.svg icon/${_sign}.gif)
endforeach()
foreach(_group 1 2 3 4 5 6 8 10 12 16 21 22 23 24 30 50 51 60)
  _room_asset_gif(icon/u_${_group}.svg icon/u_${_group}.gif)
  _room_asset_gif(icon/u_${_group}_big.svg icon/u_${_group}_big.gif)
endforeach()
_room_asset_gif(car/car1.svg car/car1.gif)

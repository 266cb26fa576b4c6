# The lamp-wheel table's files beside the program Pelu: the skin pictures of
# pelu\skin\ (drawn as SVG by assets/pelu/skin.py and turned into 32-bit
# BMPs that keep their alpha, the table into back.jpg), the program icon
# pelu\vaviru.ico, the eight tones of pelu\sound\, and the settings files
# (written in UTF-8 here, GBK in the folder): pelu\Global.ini with the game
# server's address, and peluShows.ini, peluOnebet.ini and pelu_lastbet.ini.
find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(FFMPEG ffmpeg REQUIRED)
set(_pelu_src ${DUNSO_ASSETS_DIR}/pelu)

set(_pelu_pictures
  main.bmp back.jpg b_Close.bmp b_Max.bmp b_Min.bmp icon_form.bmp jel_jetton.bmp
  B_BetMaxBsj.bmp B_BetMaxBm.bmp B_BetMaxAd.bmp B_BetMaxDz.bmp
  B_BetMinBsj.bmp B_BetMinBm.bmp B_BetMinAd.bmp B_BetMinDz.bmp
  ChipInc.bmp num.bmp Allnum.bmp numclock.bmp num2.bmp
  B_OnebetMoneyQian.bmp B_OnebetMoneyWan.bmp B_OnebetMoneyShiwan.bmp
  B_OnebetMoneyBaiwan.bmp B_OnebetMoneyQianwan.bmp
  xuya.bmp ok.bmp Game_Info.bmp Game_Infomaneger.bmp
  B_GameAudioEffect_close.bmp B_GameAudioEffect_open.bmp
  confirm.bmp B_DisposeManeger.bmp B_ManegerList_up.bmp B_ManegerList_down.bmp
  B_Send.bmp B_kjjl.bmp B_zjjl.bmp
  a2.bmp mengban.bmp 0_0.bmp 0_1.bmp 1_0.bmp 1_1.bmp 2_0.bmp 2_1.bmp 3_0.bmp 3_1.bmp)
set(_pelu_picture_files ${DUNSO_APP_DIR}/pelu/vaviru.ico)
foreach(_p ${_pelu_pictures})
  list(APPEND _pelu_picture_files ${DUNSO_APP_DIR}/pelu/skin/${_p})
endforeach()
add_custom_command(OUTPUT ${_pelu_picture_files}
  COMMAND ${PYTHON3} ${_pelu_src}/skin.py ${DUNSO_APP_DIR} ${CMAKE_BINARY_DIR}/asset-pics/pelu ${_pelu_pictures}
  DEPENDS ${_pelu_src}/skin.py ${CMAKE_SOURCE_DIR}/cmake/icowrap.py ${CMAKE_SOURCE_DIR}/cmake/pngread.py
  COMMENT "Drawing the lamp-wheel skin"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_pelu_picture_files})

set(_pelu_sounds GameStart1.wav GameStart2.wav GameStart3.wav game01.wav bet.wav timer_over.wav
  ALARM5.WAV Default.wav)
set(_pelu_sound_files)
foreach(_s ${_pelu_sounds})
  list(APPEND _pelu_sound_files ${DUNSO_APP_DIR}/pelu/sound/${_s})
endforeach()
add_custom_command(OUTPUT ${_pelu_sound_files}
  COMMAND ${PYTHON3} ${_pelu_src}/sounds.py ${DUNSO_APP_DIR}/pelu/sound
  DEPENDS ${_pelu_src}/sounds.py
  COMMENT "Writing the lamp-wheel sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_pelu_sound_files})

foreach(_ini pelu/Global.ini peluShows.ini peluOnebet.ini pelu_lastbet.ini)
  get_filename_component(_name ${_ini} NAME)
  get_filename_component(_dir ${DUNSO_APP_DIR}/${_ini} DIRECTORY)
  add_custom_command(OUTPUT ${DUNSO_APP_DIR}/${_ini}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${PYTHON3} ${_pelu_src}/togbk.py ${_pelu_src}/ini/${_name} ${DUNSO_APP_DIR}/${_ini}
    DEPENDS ${_pelu_src}/ini/${_name} ${_pelu_src}/togbk.py
    COMMENT "Writing ${_ini}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/${_ini})
endforeach()

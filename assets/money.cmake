# The room's money windows and panels: their eight scene files
# (skin/ui/money/moneyskin.py writes them), the chest panel's pictures (its
# chest and the digit strip of the prize pool), the runway's gift pictures
# pic/<id + 100>-2.gif and sounds pic/<id + 100>-2.wav (pic/runwaytones.py).
find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(_money_ui)
foreach(_ui RunwayForm.UI CityForm.ui BoxForm.ui Money2MoneyForm.UI Score2MoneyForm.UI TransMoney.UI payform.ui
    CarForm.UI)
  list(APPEND _money_ui ${DUNSO_APP_DIR}/skin/ui/${_ui})
endforeach()
add_custom_command(OUTPUT ${_money_ui}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/skin/ui/money/moneyskin.py ${DUNSO_APP_DIR}/skin/ui
  DEPENDS ${DUNSO_ASSETS_DIR}/skin/ui/money/moneyskin.py ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
  COMMENT "Writing the money windows' scene files"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_money_ui})

dunso_asset_svg(skin/ui/money/boxnum.svg skin/ui/money/boxnum.png)
dunso_asset_svg(skin/ui/money/chest.svg skin/ui/money/chest.png)

set(_money_png ${CMAKE_BINARY_DIR}/asset-pics/money)
foreach(_g 105:rose 107:107 109:giftbox 111:giftbox)
  string(REPLACE ":" ";" _pair ${_g})
  list(GET _pair 0 _num)
  list(GET _pair 1 _svg)
  add_custom_command(OUTPUT ${DUNSO_APP_DIR}/pic/${_num}-2.gif
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_money_png} ${DUNSO_APP_DIR}/pic
    COMMAND ${RSVG_CONVERT} --format png --width 24 --height 24 --output ${_money_png}/${_num}-2.png
      ${DUNSO_ASSETS_DIR}/pic/${_svg}.svg
    COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${_money_png}/${_num}-2.png ${DUNSO_APP_DIR}/pic/${_num}-2.gif
    DEPENDS ${DUNSO_ASSETS_DIR}/pic/${_svg}.svg ${DUNSO_ASSETS_DIR}/icon/pngtogif.py
      ${CMAKE_SOURCE_DIR}/cmake/pngread.py
    COMMENT "Making pic/${_num}-2.gif"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/pic/${_num}-2.gif)
endforeach()

set(_runway_wav ${DUNSO_APP_DIR}/pic/105-2.wav ${DUNSO_APP_DIR}/pic/107-2.wav)
add_custom_command(OUTPUT ${_runway_wav}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/pic/runwaytones.py ${DUNSO_APP_DIR}/pic
  DEPENDS ${DUNSO_ASSETS_DIR}/pic/runwaytones.py
  COMMENT "Writing the runway's gift sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_runway_wav})

# The shop's cars and VIP badges (car/shoppics.py draws them).
dunso_asset_drawn(car/shoppics.py "Drawing the car shop's pictures")

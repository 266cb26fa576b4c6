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

dunso_asset_drawn(pic/giftpics.py "Drawing the gift windows' pictures")

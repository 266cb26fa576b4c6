# The audio and video settings window: its scene file and the pictures it
# names.
dunso_asset_copy(skin/ui/avset/avSetForm.UI skin/ui/avSetForm.UI)
foreach(_pic speaker micro settings)
  dunso_asset_svg(skin/ui/avset/${_pic}.svg skin/ui/avset/${_pic}.png)
endforeach()

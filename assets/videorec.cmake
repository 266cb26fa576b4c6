# The slots' recording windows: their scene files and the pictures they name.
foreach(_ui VideoRecForm.UI AudioRecForm.UI)
  dunso_asset_copy(skin/ui/videorec/${_ui} skin/ui/${_ui})
endforeach()
foreach(_pic rec camera mic)
  dunso_asset_svg(skin/ui/videorec/${_pic}.svg skin/ui/videorec/${_pic}.png)
endforeach()

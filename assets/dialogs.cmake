# The wait box, the small dialogs of the client and its registration window: their scene
# files, the pictures they name, and the window background themes the
# theme chooser offers (1_b.png, the default, is made with the picture set).
foreach(_ui QuitForm.ui InputTextForm.UI InputMemoForm.UI SkinForm.ui UserAccountForm.UI RegistrationForm.ui)
  dunso_asset_copy(skin/ui/dialogs/${_ui} skin/ui/${_ui})
endforeach()
foreach(_pic mark strength quit pen)
  dunso_asset_svg(skin/ui/dialogs/${_pic}.svg skin/ui/dialogs/${_pic}.png)
endforeach()
foreach(_n 2 3 4)
  dunso_asset_svg(skin/Chat/frame/custom/${_n}_b.svg skin/Chat/frame/custom/${_n}_b.png)
endforeach()

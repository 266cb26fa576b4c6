# The microphone buttons' and private microphones' files: the list window's
# scene file and its title picture, the manager and private-microphone
# icons the user lists show. (The private video window's layout,
# skin/ui/VideoPMicForm.xml, goes into the skin archive with the others.)
dunso_asset_copy(skin/ui/mics/pMicMngForm.UI skin/ui/pMicMngForm.UI)
dunso_asset_svg(skin/ui/mics/pmic.svg skin/ui/mics/pmic.png)
foreach(_icon op_5_0 op_5_1 op_6_0 op_6_1 p_mic p_mic2 p_mic3)
  dunso_asset_svg(icon/mics/${_icon}.svg icon/${_icon}.png)
endforeach()

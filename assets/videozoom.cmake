# The zoom window's pictures (its layout, skin/ui/VideoZoomForm.xml, goes
# into the skin archive with the other layouts).
foreach(_pic zoom_big zoom_small title)
  dunso_asset_svg(skin/ui/videozoom/${_pic}.svg skin/ui/videozoom/${_pic}.png)
endforeach()
dunso_asset_copy(skin/ui/VideoZoomForm.xml skin/ui/VideoZoomForm.xml)

# The settings window's "no picture" image on its video page (the slot
# pictures' drawing at the preview's size), unless another topic makes it.
get_property(_outs GLOBAL PROPERTY DUNSO_ASSET_OUTPUTS)
if(NOT "${DUNSO_APP_DIR}/skin/oem/VideoClose.PNG" IN_LIST _outs)
  dunso_asset_svg(skin/Chat/Room/VideoClose.svg skin/oem/VideoClose.PNG WIDTH 320 HEIGHT 240)
endif()

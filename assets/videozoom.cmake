# The zoom window's pictures (its layout, skin/ui/VideoZoomForm.xml, goes
# into the skin archive with the other layouts).
foreach(_pic zoom_big zoom_small title)
  dunso_asset_svg(skin/ui/videozoom/${_pic}.svg skin/ui/videozoom/${_pic}.png)
endforeach()
dunso_asset_copy(skin/ui/VideoZoomForm.xml skin/ui/VideoZoomForm.xml)

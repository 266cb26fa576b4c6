# The XML layouts of the skinned windows: every *.xml below skin/ui/ and
# skin/xml/ is packed into skin/ui/ui.zip (under its path and its bare name); the
# pictures beside them are rendered from SVG. A window adds its layout by
# putting the file there.
file(GLOB_RECURSE _dunso_layouts CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/skin/ui/*.xml ${CMAKE_CURRENT_LIST_DIR}/skin/xml/*.xml)
list(SORT _dunso_layouts)
dunso_asset_zip(skin/ui/ui.zip LAYOUTS ${_dunso_layouts})

dunso_asset_svg(skin/ui/sample/panel.svg skin/ui/sample/panel.png)
dunso_asset_svg(skin/ui/sample/mask.svg skin/ui/sample/mask.png)

# The hall window: its scene file and the wait box's, the default face
# picture and the chat templates the hall loads.
dunso_asset_copy(skin/ui/hall/HallForm.ui skin/ui/HallForm.ui)
dunso_asset_copy(skin/ui/hall/WaitForm.UI skin/ui/WaitForm.UI)
dunso_asset_svg(face/1001_2.svg face/1001_2.png)
# The hall's title-bar logo: the tray icon's drawing at the bar's size.
dunso_asset_svg(skin/oem/tray.svg skin/oem/logo.png WIDTH 20 HEIGHT 20)
dunso_asset_copy(Config/Messages.xml Config/Messages.xml)

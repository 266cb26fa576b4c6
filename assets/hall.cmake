# The hall window: its scene file and the wait box's, the default face
# picture and the chat templates the hall loads.
dunso_asset_copy(skin/ui/hall/HallForm.ui skin/ui/HallForm.ui)
dunso_asset_copy(skin/ui/hall/WaitForm.UI skin/ui/WaitForm.UI)
dunso_asset_svg(face/1001_2.svg face/1001_2.png)
dunso_asset_copy(Config/Messages.xml Config/Messages.xml)

# The scene controls' skin book: the styles every window's scene takes in
# place of the built-in defaults.
dunso_asset_copy(skin/Common/vg.sk1 skin/Common/vg.sk1)

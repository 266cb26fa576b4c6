# The scene file, pictures, cursors and sounds of the treasure dig window
# (wb/wbskin.py writes them; --list names them).
find_program(PYTHON3 python3 REQUIRED)
dunso_asset_drawn(wb/wbskin.py "Writing the treasure dig window's scene file, pictures, cursors and sounds"
  FOLDER wb USES GoldEgg/eggskin.py skin/ui/profile/profileskin.py icon/tones.py)

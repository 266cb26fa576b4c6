# The scene file, pictures, cursors and sounds of the golden egg window
# (GoldEgg/eggskin.py writes them; --list names them).
find_program(PYTHON3 python3 REQUIRED)
dunso_asset_drawn(GoldEgg/eggskin.py "Writing the golden egg window's scene file, pictures, cursors and sounds"
  FOLDER GoldEgg USES skin/ui/profile/profileskin.py icon/tones.py)

# The bull-game table's files under rilex\ beside the program Hornfray:
# the table's scene file with its pictures, the chip cursors, the chat
# view's style sheet and the sounds (rilex/hornskin.py writes them; --list
# names them).
find_program(PYTHON3 python3 REQUIRED)
dunso_asset_drawn(rilex/hornskin.py "Writing the bull-game table's scene file, pictures, cursors and sounds"
  USES skin/ui/profile/profileskin.py icon/tones.py GoldEgg/eggskin.py)

# The side windows' scene files (lottery tickets and wins, the bank's
# deposit and withdraw windows) with their pictures, and the emoticons and
# user-type signs the table's chat and user list read where the room's set
# has none (rilex/hornside.py).
dunso_asset_drawn(rilex/hornside.py "Writing the bull-game side windows, emoticons and user-type signs"
  USES skin/ui/profile/profileskin.py Emotion/emotions.py rilex/hornskin.py GoldEgg/eggskin.py icon/tones.py)

# The room settings windows and the managers window: their scene files
# (written by skin/ui/roomset/roomsetskin.py and kept in the tree).
foreach(_ui RoomSetAdvForm.UI RoomSetStdForm.UI RoomSetMngForm.UI)
  dunso_asset_copy(skin/ui/roomset/${_ui} skin/ui/${_ui})
endforeach()

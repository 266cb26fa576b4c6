# The room's message windows: their scene files (written by
# skin/ui/roommsg/roommsgskin.py and kept in the tree).
foreach(_ui FastReplyForm.UI AutoReplyForm.UI RoomMessageForm.ui RoomMessageForm3.UI RoomTimerMessageForm.UI
    RoomMessageForm2.UI)
  dunso_asset_copy(skin/ui/roommsg/${_ui} skin/ui/${_ui})
endforeach()

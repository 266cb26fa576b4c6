# The room menus' quick replies that come with the program (one a line,
# UTF-8; the menu stops at the first empty line).
dunso_asset_copy(Config/FastReply.txt Config/FastReply.txt)

# Pictures of the picture control set: the maximise button's default strip
# and the default window background of the chat windows.
dunso_asset_svg(skin/b_Max.svg skin/b_Max.png)
dunso_asset_svg(skin/Chat/frame/custom/1_b.svg skin/Chat/frame/custom/1_b.png)

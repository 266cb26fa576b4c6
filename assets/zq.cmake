# The gift-effect player's files: the effect of every count the client
# sends, their two pictures, and the flower pictures (gift id + 100) of the
# effect gifts, with 101 for gifts without a number.
foreach(count 520 666 888 920 999 1314 3344)
  dunso_asset_copy(skin/DynamicEffects/${count}/flower.xml skin/DynamicEffects/${count}/flower.xml)
endforeach()
dunso_asset_svg(skin/DynamicEffects/Common/banner.svg skin/DynamicEffects/Common/banner.png)
dunso_asset_svg(skin/DynamicEffects/Common/bow.svg skin/DynamicEffects/Common/bow.png)
dunso_asset_svg(pic/101.svg pic/101.png)
dunso_asset_svg(pic/107.svg pic/107.png)

# The pictures the skinned controls load by default (skin\button.png and the
# rest), drawn in the frame layouts their constructors cut them in, and the
# sample layout that names every class (packed with the other layouts).
foreach(_v2_pic button checkbox radiobox panel a_3 SmallAnimal poker b_number num
        ProgressH ProgressV tb_0 tb_1 tb_d vol)
  dunso_asset_svg(skin/v2/${_v2_pic}.svg skin/${_v2_pic}.png)
endforeach()

# The room's user lists: the role, title and gift-star signs drawn beside
# the users (icon/listicons.py writes their SVG sources), rendered and
# turned into one-frame GIF by icon/pngtogif.py. The group signs u_<n>.gif
# are the room's (room.cmake), the faces the profile windows'
# (profile.cmake), the seals laid over a row (seal/<n>_2.png) the gift
# windows' (gifts.cmake).
find_program(PYTHON3 python3 REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
function(_userlist_gif name)
  set(png ${CMAKE_BINARY_DIR}/asset-pics/userlist/${name}.png)
  set(dest ${DUNSO_APP_DIR}/icon/${name}.gif)
  add_custom_command(OUTPUT ${dest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/asset-pics/userlist ${DUNSO_APP_DIR}/icon
    COMMAND ${RSVG_CONVERT} --format png --output ${png} ${DUNSO_ASSETS_DIR}/icon/${name}.svg
    COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/icon/pngtogif.py ${png} ${dest}
    DEPENDS ${DUNSO_ASSETS_DIR}/icon/${name}.svg ${DUNSO_ASSETS_DIR}/icon/pngtogif.py
      ${CMAKE_SOURCE_DIR}/cmake/pngread.py
    COMMENT "Making icon/${name}.gif"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${dest})
endfunction()
foreach(_n 2 3 4 7 8 9 10 11 12 13 15 16 17 18 19 20 21 22 23)
  _userlist_gif(u3_${_n})
endforeach()
foreach(_n 1 2 3 4 5)
  _userlist_gif(s_${_n})
endforeach()

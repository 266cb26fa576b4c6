# The application folder the programs read (config, skins, pictures) is made
# in the build from the sources under assets/: pictures drawn as SVG are
# rendered to PNG with rsvg-convert, other files are copied. The programs
# are built into the same folder, so each finds its files beside itself.
#
#   dunso_asset_svg(SOURCE OUT [WIDTH w] [HEIGHT h])
#   dunso_asset_copy(SOURCE OUT)
#   dunso_asset_zip(OUT LAYOUTS SOURCE...)
#   dunso_asset_drawn(SCRIPT COMMENT)
#
# SOURCE is relative to assets/ (or absolute), OUT relative to the
# application folder. Call them from assets/CMakeLists.txt or from a
# <topic>.cmake file beside it; the target dunso_assets builds them all.
set(DUNSO_APP_DIR ${CMAKE_BINARY_DIR}/app)
set(DUNSO_ASSETS_DIR ${CMAKE_SOURCE_DIR}/assets)

function(_dunso_asset_source src out_var)
  if(IS_ABSOLUTE "${src}")
    set(${out_var} "${src}" PARENT_SCOPE)
  else()
    set(${out_var} "${DUNSO_ASSETS_DIR}/${src}" PARENT_SCOPE)
  endif()
endfunction()

function(dunso_asset_svg src out)
  cmake_parse_arguments(A "" "WIDTH;HEIGHT" "" ${ARGN})
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  _dunso_asset_source("${src}" svg)
  set(dest "${DUNSO_APP_DIR}/${out}")
  get_filename_component(dir "${dest}" DIRECTORY)
  set(size)
  if(A_WIDTH)
    list(APPEND size --width ${A_WIDTH})
  endif()
  if(A_HEIGHT)
    list(APPEND size --height ${A_HEIGHT})
  endif()
  add_custom_command(OUTPUT "${dest}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${RSVG_CONVERT} --format png ${size} --output "${dest}" "${svg}"
    DEPENDS "${svg}"
    COMMENT "Rendering ${out}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS "${dest}")
endfunction()

function(dunso_asset_copy src out)
  _dunso_asset_source("${src}" file)
  set(dest "${DUNSO_APP_DIR}/${out}")
  get_filename_component(dir "${dest}" DIRECTORY)
  add_custom_command(OUTPUT "${dest}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${dest}"
    DEPENDS "${file}"
    COMMENT "Copying ${out}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS "${dest}")
endfunction()

# The XML layouts into one skin archive (cmake/skinzip.py): each stored under
# its path relative to assets/ and under its bare name, packed by Info-ZIP
# `zip` so that every build gives the same bytes. Two layouts of one bare
# name fail the build.
function(dunso_asset_zip out)
  cmake_parse_arguments(A "" "" "LAYOUTS" ${ARGN})
  find_program(INFO_ZIP zip REQUIRED)
  find_program(PYTHON3 python3 REQUIRED)
  set(dest "${DUNSO_APP_DIR}/${out}")
  set(pairs)
  set(files)
  foreach(src ${A_LAYOUTS})
    _dunso_asset_source("${src}" file)
    file(RELATIVE_PATH entry "${DUNSO_ASSETS_DIR}" "${file}")
    list(APPEND pairs "${entry}=${file}")
    list(APPEND files "${file}")
  endforeach()
  add_custom_command(OUTPUT "${dest}"
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/skinzip.py "${dest}" ${pairs}
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/skinzip.py
    COMMENT "Packing ${out}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS "${dest}")
endfunction()

# The pictures a drawing script makes (one that prints the files it writes
# with --list, relative to the application folder, and writes them under
# the folder it is given, through icon/svgpics.py): listed at configure
# time, drawn at build time. FOLDER: the application folder's subfolder
# the script is given (default: the application folder itself); USES: the
# other scripts it imports.
function(dunso_asset_drawn script comment)
  cmake_parse_arguments(_d "" "FOLDER" "USES" ${ARGN})
  set(_script ${DUNSO_ASSETS_DIR}/${script})
  execute_process(COMMAND ${PYTHON3} ${_script} --list
    OUTPUT_VARIABLE _pics RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_script} --list failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_script})
  string(REPLACE "\n" ";" _pics "${_pics}")
  set(_files)
  foreach(_f ${_pics})
    list(APPEND _files ${DUNSO_APP_DIR}/${_f})
  endforeach()
  set(_dest ${DUNSO_APP_DIR})
  if(_d_FOLDER)
    set(_dest ${DUNSO_APP_DIR}/${_d_FOLDER})
  endif()
  set(_uses)
  foreach(_u ${_d_USES})
    list(APPEND _uses ${DUNSO_ASSETS_DIR}/${_u})
  endforeach()
  add_custom_command(OUTPUT ${_files}
    COMMAND ${PYTHON3} ${_script} ${_dest}
    DEPENDS ${_script} ${DUNSO_ASSETS_DIR}/icon/svgpics.py ${DUNSO_ASSETS_DIR}/icon/pngtogif.py
            ${CMAKE_SOURCE_DIR}/cmake/pngread.py ${_uses}
    COMMENT "${comment}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_files})
endfunction()

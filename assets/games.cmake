# The demo games the local platform offers for download: the program
# demo-game packed as the archives of games 4001 and 4003 (mib.zip and
# plim.zip under game-archives/ of the build, which scripts/local-platform
# serves beside the hall's pages), and the launcher's config\GameSetup.xml
# naming them (4001 with the archive's digest, 4003 without).
find_program(PYTHON3 python3 REQUIRED)
set(DUNSO_GAME_ARCHIVE_DIR ${CMAKE_BINARY_DIR}/game-archives)
set(DUNSO_GAME_ARCHIVE_URL "http://127.0.0.21:8021/games/")
add_custom_command(
  OUTPUT ${DUNSO_APP_DIR}/Config/GameSetup.xml ${DUNSO_GAME_ARCHIVE_DIR}/mib.zip ${DUNSO_GAME_ARCHIVE_DIR}/plim.zip
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/games/gamearchives.py $<TARGET_FILE:demo-game> ${DUNSO_GAME_ARCHIVE_DIR}
          ${DUNSO_APP_DIR}/Config/GameSetup.xml ${DUNSO_GAME_ARCHIVE_URL}
  DEPENDS demo-game ${DUNSO_ASSETS_DIR}/games/gamearchives.py
  COMMENT "Packing the demo games' archives"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${DUNSO_APP_DIR}/Config/GameSetup.xml
  ${DUNSO_GAME_ARCHIVE_DIR}/mib.zip ${DUNSO_GAME_ARCHIVE_DIR}/plim.zip)

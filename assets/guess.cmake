# The rock-paper-scissors challenge windows: their three scene files and two
# sounds under Guess\ (Guess/guessskin.py writes them).
find_program(PYTHON3 python3 REQUIRED)
set(_guess_out ${DUNSO_APP_DIR}/Guess/skin/ui/StartGuess.UI ${DUNSO_APP_DIR}/Guess/skin/ui/AcceptGuess.UI
  ${DUNSO_APP_DIR}/Guess/skin/ui/Lose.UI ${DUNSO_APP_DIR}/Guess/Sound/Win1.wav ${DUNSO_APP_DIR}/Guess/Sound/Lose1.wav)
add_custom_command(OUTPUT ${_guess_out}
  COMMAND ${PYTHON3} ${DUNSO_ASSETS_DIR}/Guess/guessskin.py ${DUNSO_APP_DIR}/Guess
  DEPENDS ${DUNSO_ASSETS_DIR}/Guess/guessskin.py ${DUNSO_ASSETS_DIR}/skin/ui/profile/profileskin.py
          ${DUNSO_ASSETS_DIR}/icon/tones.py
  COMMENT "Writing the challenge windows' scene files and sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY DUNSO_ASSET_OUTPUTS ${_guess_out})

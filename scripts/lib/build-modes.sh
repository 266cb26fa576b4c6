# Sourced by scripts/run and scripts/test: the build folder and CMake options
# of each mode, so the two scripts always agree on a folder's configuration
# and never reconfigure each other's builds.
#   build_mode MODE    sets dir, cmake_args and ctest_args; MODE is normal,
#                      release, debug, sanitize or tsan
# The ThreadSanitizer build runs the tests of the areas whose code runs
# threads of its own (sockets and transports, timers, sound, the A/V sender
# and receiver, the skinned controls' workers), as a ctest label pattern.
# Its suppressions (tests/support/tsan.supp) cover only what the tool
# cannot see inside system libraries.
DUNSO_TSAN_LABELS='^(quillet|pollex|brindle|medlure|v2)$'
build_mode() {
  ctest_args=()
  case "$1" in
    normal)   dir=build;       cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    release)  dir=build-rel;   cmake_args=(-DCMAKE_BUILD_TYPE=Release) ;;
    debug)    dir=build-debug; cmake_args=(-DCMAKE_BUILD_TYPE=Debug) ;;
    sanitize) dir=build-asan;  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DDUNSO_SANITIZE=ON -DDUNSO_GTK=OFF) ;;
    tsan)     dir=build-tsan;  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUNSO_TSAN=ON -DDUNSO_GTK=OFF)
              ctest_args=(-L "$DUNSO_TSAN_LABELS") ;;
    *) echo "unknown build mode $1" >&2; return 2 ;;
  esac
  # Every mode builds the tests: a folder configured without them (as an
  # older scripts/run did) gets them back.
  cmake_args+=(-DDUNSO_TESTS=ON)
}

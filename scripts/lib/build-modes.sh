# Sourced by scripts/run and scripts/test: the build folder and CMake options
# of each mode, so the two scripts always agree on a folder's configuration
# and never reconfigure each other's builds.
#   build_mode MODE    sets dir and cmake_args; MODE is normal, release,
#                      debug or sanitize
build_mode() {
  case "$1" in
    normal)   dir=build;       cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    release)  dir=build-rel;   cmake_args=(-DCMAKE_BUILD_TYPE=Release) ;;
    debug)    dir=build-debug; cmake_args=(-DCMAKE_BUILD_TYPE=Debug) ;;
    sanitize) dir=build-asan;  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DDUNSO_SANITIZE=ON -DDUNSO_GTK=OFF) ;;
    *) echo "unknown build mode $1" >&2; return 2 ;;
  esac
  # Every mode builds the tests: a folder configured without them (as an
  # older scripts/run did) gets them back.
  cmake_args+=(-DDUNSO_TESTS=ON)
}

# The sanitiser of HTML from other users; the target parses the result again
# (with the same HTML5 parser) to check what it holds.
dunso_fuzz(fuzz_html_sanitizer SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_sanitizer_fuzz.cpp
  LIBS client_core PkgConfig::GUMBO)

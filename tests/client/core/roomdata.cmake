# Room data: configuration image tables, room users, message templates and
# the small pieces of the client core. The fixture script packs the images,
# records and template files once per build.
set(ROOMDATA_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/roomdata_fixtures)
add_custom_command(OUTPUT ${ROOMDATA_FIXTURES}/stamp
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/fixtures/roomdata.py all ${ROOMDATA_FIXTURES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ROOMDATA_FIXTURES}/stamp
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/roomdata.py
  COMMENT "Room data fixtures")
add_custom_target(roomdata_fixtures DEPENDS ${ROOMDATA_FIXTURES}/stamp)

dunso_test(test_core_roomdata core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dbconfig_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/usermng_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/roomsmall_test.cpp
  LIBS client_core)
add_dependencies(test_core_roomdata roomdata_fixtures)
target_compile_definitions(test_core_roomdata PRIVATE ROOMDATA_FIXTURES="${ROOMDATA_FIXTURES}")

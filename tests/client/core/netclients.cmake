# Hall and room network clients against the scripted hall and room servers
# (tests/peers/hall_server.py, room_server.py) on 127.0.0.4x and 127.0.0.5x.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/client/core/uHallNetMng.cpp)
  dunso_test(test_core_netclients core
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/netclients_test.cpp
    LIBS client_core ZLIB::ZLIB
    TIMEOUT 60)
endif()

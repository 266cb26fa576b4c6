dunso_test(test_quillet_udp_socket quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qnUdpSocket_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_udp_socket PRIVATE ${CMAKE_CURRENT_LIST_DIR})

dunso_test(test_quillet_udp quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qnUdpServer_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_udp PRIVATE ${CMAKE_CURRENT_LIST_DIR})

dunso_test(test_quillet_udp_log quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/udpLog_test.cpp
  LIBS quillet_static LOCK port18001 TIMEOUT 30)
target_include_directories(test_quillet_udp_log PRIVATE ${CMAKE_CURRENT_LIST_DIR})

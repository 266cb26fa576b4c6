dunso_test(test_quillet_udp_proxy quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qnUdpSocket_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_udp_proxy PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Raw UDP endpoints: the library's own socket (two buffer variants, optional
# SOCKS5 relay) and the listener-thread endpoint.
target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/udpText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qnUdpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qnUdpServerC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4idudpServer.cpp)
target_link_libraries(quillet_static PUBLIC plat_net)

# Hall and room network clients over the class library's packet-UDP
# transport, with the locked hand-over of received messages.
target_sources(client_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uNetPackQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uHallNetMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uRoom3NetMng.cpp)
target_link_libraries(client_core PUBLIC Quillet plat_net)

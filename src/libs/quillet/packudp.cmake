# Reliable packet UDP: scrambler, reassembly, tick counters, buffer reader
# and writer, and the packet-UDP server.
target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uBufferEnc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4udpPackMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4TickMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Bufer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4PackUdpServer.cpp
)

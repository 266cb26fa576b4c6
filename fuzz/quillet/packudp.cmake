dunso_fuzz(fuzz_packudp_datagram
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_packudp_datagram.cpp
  LIBS quillet_static)

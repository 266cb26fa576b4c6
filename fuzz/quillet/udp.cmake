# Datagrams from the SOCKS5 UDP relay.
dunso_fuzz(fuzz_udp_relay SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_udp_relay.cpp LIBS quillet_static)

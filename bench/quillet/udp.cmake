# Datagrams received through the raw UDP endpoint and its callback against
# a bare recvfrom loop.
dunso_bench(bench_udp SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_udp.cpp LIBS quillet_static)

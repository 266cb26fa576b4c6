# The log line to the local monitor, sent through a raw UDP endpoint.
target_sources(shared PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uv4LogSender.cpp)
target_link_libraries(shared PUBLIC plat_net)

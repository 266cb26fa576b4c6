# Sockets: UDP sockets with a receive thread, TCP streams, address helpers.
add_library(plat_net STATIC ${CMAKE_CURRENT_LIST_DIR}/net.cpp)
target_include_directories(plat_net PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_net PUBLIC platform Threads::Threads)

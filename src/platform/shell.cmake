# Opening web addresses and local files with the desktop's default program.
add_library(plat_shell STATIC ${CMAKE_CURRENT_LIST_DIR}/shell.cpp)
target_include_directories(plat_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_shell PUBLIC platform)

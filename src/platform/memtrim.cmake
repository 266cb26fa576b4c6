# Returning unused heap memory to the system.
add_library(plat_memtrim STATIC memtrim.cpp)
target_include_directories(plat_memtrim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plat_memtrim PUBLIC platform)

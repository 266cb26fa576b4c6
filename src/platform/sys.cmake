# Machine facts, addresses and the processes of the user.
find_package(OpenSSL REQUIRED)
add_library(plat_sys STATIC ${CMAKE_CURRENT_LIST_DIR}/sys.cpp)
target_include_directories(plat_sys PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_sys PUBLIC platform PRIVATE OpenSSL::Crypto)

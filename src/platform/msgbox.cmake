# Modal message boxes (recording headless backend; the windows install the
# real one).
add_library(plat_msgbox STATIC ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp)
target_include_directories(plat_msgbox PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plat_msgbox PUBLIC platform)

# Modal input dialogs (headless backend; the windows install the real one).
add_library(plat_dialogs STATIC dialogs.cpp)
target_include_directories(plat_dialogs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plat_dialogs PUBLIC platform)

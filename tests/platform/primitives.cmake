dunso_test(test_platform_zip platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_test.cpp LIBS plat_zip)
target_include_directories(test_platform_zip PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
dunso_test(test_platform_sys platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/sys_test.cpp LIBS plat_sys)
target_include_directories(test_platform_sys PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

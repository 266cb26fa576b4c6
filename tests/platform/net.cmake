dunso_test(test_platform_net platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_test.cpp LIBS plat_net TIMEOUT 60)

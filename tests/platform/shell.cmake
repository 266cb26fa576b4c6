# Opening web addresses and local files.
dunso_test(test_platform_shell platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp LIBS plat_shell)

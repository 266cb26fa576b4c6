dunso_test(test_platform_gfx platform SOURCES gfx_test.cpp LIBS plat_gfx)

dunso_test(test_platform_dialogs platform SOURCES dialogs_test.cpp LIBS plat_dialogs)

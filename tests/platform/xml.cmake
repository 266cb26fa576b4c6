dunso_test(test_platform_xml platform SOURCES xml_test.cpp LIBS plat_xml)
dunso_test(test_platform_dialogs platform SOURCES dialogs_test.cpp LIBS plat_dialogs)

dunso_test(test_platform_xml platform SOURCES xml_test.cpp LIBS plat_xml)

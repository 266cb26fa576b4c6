dunso_test(test_shared_chatxml shared SOURCES chatxml_test.cpp LIBS shared)
dunso_test(test_shared_xmlfunc shared SOURCES xmlfunc_test.cpp LIBS shared)

dunso_test(test_core_config core SOURCES config_test.cpp LIBS client_core)
dunso_test(test_core_common core SOURCES common_test.cpp LIBS client_core)
dunso_test(test_core_sfunc core SOURCES sfunc_test.cpp LIBS client_core)

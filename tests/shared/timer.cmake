# The window-message timer and the delayed actions of the shared unit.
dunso_test(test_shared_timer shared SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp LIBS shared)

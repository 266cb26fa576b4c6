# The base modules of the platform layer: paths, clocks, the event loop and
# child processes.
dunso_test(test_platform_clock platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp LIBS platform)
dunso_test(test_platform_path platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_test.cpp LIBS platform)
dunso_test(test_platform_loop platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/loop_test.cpp LIBS platform)

add_executable(proc_child ${CMAKE_CURRENT_LIST_DIR}/proc_child.cpp)
dunso_test(test_platform_proc platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/proc_test.cpp LIBS platform)
target_compile_definitions(test_platform_proc PRIVATE PROC_CHILD="$<TARGET_FILE:proc_child>")
add_dependencies(test_platform_proc proc_child)

# The precompiled GoogleTest header every dunso_test program reuses: built
# with the programs' own options and definitions (a header built otherwise
# would be passed over by the compiler, which then reads the text).
function(dunso_test_pch_target)
  add_executable(dunso_test_pch ${CMAKE_SOURCE_DIR}/tests/support/test_pch.cpp)
  target_link_libraries(dunso_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(dunso_test_pch PRIVATE
    DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    DUNSO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(dunso_test_pch PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1> -pthread)
  target_precompile_headers(dunso_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# dunso_test(NAME LABEL SOURCES... [LIBS ...] [LOCK resource] [ENV VAR=VALUE ...])
# One GoogleTest executable whose cases are registered with CTest under the
# area's label. Tests that bind fixed ports take a resource lock.
function(dunso_test name label)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LOCK;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    DUNSO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    DUNSO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The code under test keeps its build's optimisation; the test programs'
  # own code is compiled at -O1 in the optimised builds: deep optimisation of
  # assertion macros doubles their compile time and finds nothing in the
  # product (the last -O given wins).
  # -pthread on each (the GTK programs get it from pkg-config): the
  # precompiled header is only taken with the same definitions it was made
  # with, and -pthread defines one.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1> -pthread)
  # GoogleTest's header, read once for all the test programs. GCC 12 reads
  # the standard library's code through a precompiled header without its
  # system-header mark, so its string copies, inlined into a test, raise
  # the array-bounds and string-overflow false alarms the product's own
  # builds never see there: the test programs leave those two out.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  target_precompile_headers(${name} REUSE_FROM dunso_test_pch)
  set(props LABELS ${label})
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_LOCK}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The sanitizers make some cases many times slower (large pictures,
  # long tables): their limit grows with them.
  if(DUNSO_SANITIZE OR DUNSO_TSAN)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  list(APPEND props TIMEOUT ${T_TIMEOUT})
  set(env "DUNSO_HEADLESS=1")
  if(T_ENV)
    list(APPEND env ${T_ENV})
  endif()
  list(APPEND props ENVIRONMENT "${env}")
  # ThreadSanitizer reads what it cannot see from the suppressions file; a
  # report fails the test program (status 66) after it ran to the end. (A
  # property of its own: the discovered tests' properties are written out
  # one list element each.)
  if(DUNSO_TSAN)
    list(APPEND props ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp:second_deadlock_stack=1")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# dunso_bench(NAME SOURCES... LIBS ...): a Google Benchmark program.
function(dunso_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set_property(GLOBAL APPEND PROPERTY DUNSO_BENCHES ${name})
endfunction()

# dunso_fuzz(NAME SOURCES... LIBS ...): a libFuzzer target. The target
# "fuzzers" builds every one of them (and only what they need).
function(dunso_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY DUNSO_FUZZERS ${name})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# Add a subdirectory only when it has a CMakeLists.txt, so areas can grow
# independently.
function(dunso_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake file of the current folder in name order. Areas that
# several pieces of work grow at once keep one such file per topic, so
# additions never touch a shared list.
macro(dunso_include_parts)
  file(GLOB _dunso_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _dunso_parts)
  foreach(_p ${_dunso_parts})
    include(${_p})
  endforeach()
endmacro()

# dunso_library_parts(TARGET SHARED_NAME VERSION_SCRIPT ...): a class-library
# DLL. All code goes into the static library TARGET (which the tests link);
# SHARED_NAME is the shared library built from it, exporting only the
# factories listed by the version script.
function(dunso_shared_from_static static_target shared_name version_script)
  add_library(${shared_name} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${shared_name} PRIVATE
    -Wl,--whole-archive ${static_target} -Wl,--no-whole-archive)
  target_link_options(${shared_name} PRIVATE
    -Wl,--version-script=${version_script} -Wl,-Bsymbolic)
  # clang leaves the sanitizer runtime of a fuzz build to the executable.
  if(NOT DUNSO_FUZZ)
    target_link_options(${shared_name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${shared_name} PROPERTIES LINK_DEPENDS ${version_script})
endfunction()

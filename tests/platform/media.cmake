if(TARGET plat_media)
dunso_test(test_platform_media platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_test.cpp
  LIBS plat_media)
target_include_directories(test_platform_media PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
endif()

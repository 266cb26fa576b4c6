# XML documents (configuration, skins, templates) on pugixml.
find_package(pugixml REQUIRED)
add_library(plat_xml STATIC xml.cpp)
target_include_directories(plat_xml PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plat_xml PUBLIC platform PRIVATE pugixml::pugixml)

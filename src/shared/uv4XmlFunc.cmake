# Chat XML and the XML helpers.
target_sources(shared PRIVATE uChatXml.cpp uv4XmlFunc.cpp)
target_link_libraries(shared PUBLIC plat_xml)

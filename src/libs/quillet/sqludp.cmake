# Buffer commands over the packet-UDP server, and the SQL-over-UDP server
# with its request and result documents.
target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uBufCmd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uXmlTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4db_Server.cpp)
target_link_libraries(quillet_static PUBLIC plat_db plat_xml)

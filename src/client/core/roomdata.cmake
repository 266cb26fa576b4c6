# Room data: the configuration image's tables and their managers, the room
# users, the message templates, the older function binding, the login
# refusal texts, the edition object and the colour-bar list.
target_sources(client_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uDbConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uBrindle_Intf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uPortConst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uVer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uColorBarMng.cpp)
target_link_libraries(client_core PUBLIC quillet_prim)
# The managers, users and templates read the session object, the XML helpers
# and the class library's memory hash.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/uCommon.cpp AND TARGET plat_xml)
  target_sources(client_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/uDataMng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uUserMng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uMessageMng2.cpp)
  target_link_libraries(client_core PUBLIC Quillet plat_xml)
else()
  message(WARNING "client core: room data managers left out until the session object exists")
endif()

# Room data: the configuration image's tables and their managers, the room
# users, the message templates, the older function binding, the login
# refusal texts, the edition object and the colour-bar list.
target_sources(client_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uDbConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uDataMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uUserMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uMessageMng2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uBrindle_Intf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uPortConst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uVer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uColorBarMng.cpp)
# The user list keeps its records in the class library's memory hash; the
# older function binding stands on the library's function object.
target_link_libraries(client_core PUBLIC Quillet quillet_prim plat_xml)

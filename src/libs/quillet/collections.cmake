target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uv4BlockFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4List.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4Queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4PackList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4ThreadSafe.cpp)

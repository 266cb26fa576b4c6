target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uv4FixedMem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uv4MemMng.cpp)

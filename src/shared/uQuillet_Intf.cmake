# The helper classes of the shared declaration unit (timers and delayed actions).
target_sources(shared PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uQuillet_Intf.cpp)

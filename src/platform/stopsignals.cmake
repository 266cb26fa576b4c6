# Ending programs from outside through their loop (SIGTERM, SIGINT).
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stopsignals.cpp)

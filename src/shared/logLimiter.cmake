# Rate-limited log lines for receive paths.
target_sources(shared PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uLogLimiter.cpp)

# Requests and documents of the SQL-over-UDP server.
dunso_fuzz(fuzz_sqludp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sqludp.cpp LIBS quillet_static)

# Datagrams of the audio/video transport: parsers, ring, relay and receiver.
dunso_fuzz(fuzz_avtrans SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_avtrans.cpp LIBS quillet_static)

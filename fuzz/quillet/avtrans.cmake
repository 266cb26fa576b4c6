# Datagrams of the audio/video transport: parsers, ring, relay and receiver.
# The transport's own sources are compiled into the target so the fuzzer
# sees their coverage.
set(_avtrans_src ${CMAKE_SOURCE_DIR}/src/libs/quillet/avtrans)
dunso_fuzz(fuzz_avtrans SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_avtrans.cpp
  ${_avtrans_src}/umedlPackMng.cpp ${_avtrans_src}/umedlTrans.cpp ${_avtrans_src}/umedlTransServer.cpp
  LIBS quillet_static)

# Audio/video packet transport: sender, receiver and relay server.
target_sources(quillet_static PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/umedlPackMng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/umedlTrans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/umedlTransServer.cpp)

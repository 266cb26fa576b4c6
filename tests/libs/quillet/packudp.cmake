dunso_test(test_quillet_scrambler quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrambler_test.cpp
  LIBS quillet_static)
dunso_test(test_quillet_reassembly quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reassembly_test.cpp
  LIBS quillet_static)
dunso_test(test_quillet_packudp_server quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packudp_server_test.cpp
  LIBS quillet_static)
dunso_test(test_quillet_tick_buffer quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tick_buffer_test.cpp
  LIBS quillet_static)
# Real sockets: the raw UDP transport and the platform net module.
if(TARGET plat_net)
dunso_test(test_quillet_packudp_net quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packudp_net_test.cpp
  LIBS quillet_static plat_net
  TIMEOUT 60)
dunso_test(test_quillet_packudp_stats quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packudp_stats_test.cpp
  LIBS quillet_static plat_net
  LOCK port18003
  TIMEOUT 30)
endif()

# Audio/video transport: packets, ring, sender and receiver; the relay; the
# relay's statistics block on the fixed monitor port; end to end through the
# lossy proxy.
dunso_test(test_quillet_avtrans quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/avtrans_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_avtrans PRIVATE ${CMAKE_CURRENT_LIST_DIR})

dunso_test(test_quillet_avtrans_relay quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/avtransServer_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_avtrans_relay PRIVATE ${CMAKE_CURRENT_LIST_DIR})

dunso_test(test_quillet_avtrans_e2e quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/avtransE2E_test.cpp
  LIBS quillet_static TIMEOUT 60)
target_include_directories(test_quillet_avtrans_e2e PRIVATE ${CMAKE_CURRENT_LIST_DIR})

dunso_test(test_quillet_avtrans_monitor quillet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/avtransStats_test.cpp
  LIBS quillet_static LOCK port18002 TIMEOUT 30)
target_include_directories(test_quillet_avtrans_monitor PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The timed broadcasts block (35007) from arbitrary bytes.
dunso_fuzz(fuzz_timer_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/timermessages_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/client/windows/room/notices/uTimerMessages.cpp LIBS platform)
target_include_directories(fuzz_timer_messages PRIVATE ${CMAKE_SOURCE_DIR}/src/client/windows/room/notices)

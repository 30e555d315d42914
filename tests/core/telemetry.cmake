# Telemetry events, feedback events and the user-activity reporter.
include(${PROJECT_SOURCE_DIR}/tests/support/loopback_server.cmake)

lumora_add_test(NAME core_telemetry_test CONCURRENCY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/feedback_event_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_offline_events_sender_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_online_events_sender_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/telemetry_delivery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_activity_reporter_test.cpp
  LIBS lumora_core lumora_loopback_server)

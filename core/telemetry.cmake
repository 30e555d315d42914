# Telemetry of the core: online and offline search events, feedback events
# and the user-activity reporter. The offline events sender goes with the
# records because the offline engine calls it.
find_package(nlohmann_json REQUIRED)
target_sources(lumora_core_model PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/search_offline_events_sender.cpp)
target_link_libraries(lumora_core_model PRIVATE nlohmann_json::nlohmann_json)
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/feedback_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_online_events_sender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_activity_reporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_activity_reporter_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_activity_reporter_worker.cpp)

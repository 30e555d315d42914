include(${PROJECT_SOURCE_DIR}/tests/support/loopback_server.cmake)

lumora_add_test(NAME common_http_test CONCURRENCY
  SOURCES http_service_test.cpp events_service_test.cpp
  LIBS lumora_common lumora_loopback_server)

# Tests of the user-record layers, their search and matching, and the
# response builder.
lumora_add_test(NAME core_user_records_test CONCURRENCY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/user_records_layer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_records_matcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_records_search_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_response_builder_test.cpp
  LIBS lumora_core)

# User-record layers, their search and matching, and the response builder:
# sources of lumora_core.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/user_records_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_records_layer_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_records_layers_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_records_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_response_builder.cpp
)

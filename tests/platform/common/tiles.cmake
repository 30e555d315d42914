lumora_add_test(NAME common_tiles_test CONCURRENCY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/thread_pool_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tile_store_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tile_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tileset_descriptor_test.cpp
  LIBS lumora_common)

target_sources(lumora_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bindings/tile_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bindings/tile_store_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tileset_descriptor.cpp
)

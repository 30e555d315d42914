# The HTTP and events services, over libcurl.
find_package(CURL REQUIRED)

target_sources(lumora_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/curl_http_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curl_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events_service.cpp
)
target_link_libraries(lumora_common PRIVATE CURL::libcurl)

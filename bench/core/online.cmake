include(${PROJECT_SOURCE_DIR}/tests/support/loopback_server.cmake)
find_package(CURL REQUIRED)
lumora_add_benchmark(NAME bench_online
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_online.cpp
  LIBS lumora_core lumora_loopback_server CURL::libcurl)
target_compile_definitions(bench_online PRIVATE
  LUMORA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

# Benchmark of the user-record layers: loading, queries and matching.
lumora_add_benchmark(NAME bench_user_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_user_records.cpp
  LIBS lumora_core)

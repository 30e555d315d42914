# Build settings shared by every target, and the helpers that declare tests,
# benchmarks and fuzz targets the same way everywhere.

find_program(LUMORA_CCACHE ccache)
if(LUMORA_CCACHE)
  # The sloppiness lets ccache cache what uses the tests' precompiled header.
  set(launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${LUMORA_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  unset(launcher)
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
# GCC 12's optimizer reports standard-library string and vector copies it
# cannot prove safe (GCC bugs 105329, 105651); those warnings say nothing about
# this code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-array-bounds -Wno-stringop-overread
                      -Wno-stringop-overflow)
endif()
# GCC splits rarely run code into ".cold" parts, and leaves an empty part with
# a zero-length unwind entry. lld keeps one unwind-table entry per address, so
# when an empty part lands where the next function's cold part starts, that
# part's real entry is dropped and an exception unwinding through it aborts.
# Without the split no such entry exists, whichever linker an application uses.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-reorder-blocks-and-partition)
endif()

# clang checks the lock rules written in platform/common/thread_annotations.hpp.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wthread-safety)
endif()

# A fuzz build is an AddressSanitizer build whose code also reports coverage to
# libFuzzer, so one build serves both the tests and the fuzz targets.
if(LUMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUMORA_FUZZ needs clang (CXX=clang++)")
  endif()
  if(LUMORA_SANITIZE STREQUAL "")
    set(LUMORA_SANITIZE address)
  elseif(NOT LUMORA_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "LUMORA_FUZZ goes with LUMORA_SANITIZE=address only")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# The runtimes an executable linking our libraries needs (see LumoraInstall.cmake).
set(LUMORA_SANITIZER_LINK_OPTIONS)
if(LUMORA_SANITIZE STREQUAL "address")
  set(LUMORA_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt)
  endif()
elseif(LUMORA_SANITIZE STREQUAL "thread")
  set(LUMORA_SANITIZER_LINK_OPTIONS -fsanitize=thread)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT LUMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMORA_SANITIZE must be empty, address or thread")
endif()
add_link_options(${LUMORA_SANITIZER_LINK_OPTIONS})

# lld links the many test programs several times faster than the default linker.
find_program(LUMORA_LLD ld.lld)
if(LUMORA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The library's headers are included as "lumora/LAYER/...", in the tree as in
# the installed package, so that no folder of an application's named like one
# of ours stands in for it. The build tree's include/lumora links each layer.
set(LUMORA_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${LUMORA_INCLUDE_ROOT}/lumora)
foreach(layer api core model offline platform text)
  if(NOT IS_SYMLINK ${LUMORA_INCLUDE_ROOT}/lumora/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${LUMORA_INCLUDE_ROOT}/lumora/${layer} SYMBOLIC)
  endif()
endforeach()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Tests whose subject is concurrent run a second time under ThreadSanitizer;
# `concurrency_tests` builds just those.
if(NOT TARGET concurrency_tests)
  add_custom_target(concurrency_tests)
endif()
# Every fuzz target, so a fuzz build need not build the rest.
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()

# A test program's own code, built in a release build, is optimized without
# the costly passes: it is mostly expanded test macros and templates, and the
# libraries it tests keep the build's full optimization.
set(LUMORA_TEST_OPTIMIZATION $<$<NOT:$<CONFIG:Debug>>:-Og>)

# lumora_add_test(NAME n SOURCES ... LIBS ... [CONCURRENCY] [LONG])
# LONG: among the slowest programs; ctest starts these first, so that on few
# cores none is left running alone at the end.
function(lumora_add_test)
  cmake_parse_arguments(T "CONCURRENCY;LONG" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${T_NAME} REUSE_FROM lumora_test_pch)
  # A unity build joins a test program's sources into one unit: they share
  # most of what they include.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ${LUMORA_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE 0)
  target_compile_options(${T_NAME} PRIVATE ${LUMORA_TEST_OPTIMIZATION})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(labels unit)
  if(T_CONCURRENCY)
    set(labels concurrency)
    add_dependencies(concurrency_tests ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT 600)
  if(T_LONG)
    set_tests_properties(${T_NAME} PROPERTIES COST 1000)
  endif()
endfunction()

# lumora_add_benchmark(NAME n SOURCES ... LIBS ...)
function(lumora_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# lumora_add_fuzzer(NAME n SOURCES ... LIBS ... [CORPUS dir] [SECONDS s])
# Each fuzzer is also a ctest test (label "fuzz") that runs it briefly over its corpus.
function(lumora_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${F_NAME})
  if(NOT F_SECONDS)
    set(F_SECONDS 10)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
  set(args -max_total_time=${F_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work})
  if(F_CORPUS)
    list(APPEND args ${F_CORPUS})
  endif()
  add_test(NAME ${F_NAME}
           COMMAND sh -c "mkdir -p '${work}' && exec \"$0\" \"$@\"" $<TARGET_FILE:${F_NAME}> ${args})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

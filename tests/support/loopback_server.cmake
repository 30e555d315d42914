# Tests that talk HTTP to a LoopbackServer (loopback_server.hpp) link this.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(lumora_loopback_server INTERFACE)
target_link_libraries(lumora_loopback_server INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)

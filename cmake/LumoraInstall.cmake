# Installs the library as a CMake package: one shared library that exports
# only the library's own namespaces, the headers the public layer includes,
# and LumoraSearchConfig.cmake, so that an application's
# find_package(LumoraSearch) and target_link_libraries(app LumoraSearch::LumoraSearch)
# work. Included once every library target exists; the layers' own static
# libraries stay what the tests, benchmarks and samples link.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUMORA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/lumora)
set(LUMORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/LumoraSearch)

# The library targets made in `dir` and its subfolders.
function(lumora_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumora_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(libraries)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|INTERFACE)_LIBRARY$")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The static project libraries that `targets` link, directly or not.
function(lumora_static_closure out)
  set(pending ${ARGN})
  set(seen)
  set(static)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen OR NOT TARGET ${target})
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND static ${target})
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${static} PARENT_SCOPE)
endfunction()

find_package(nlohmann_json REQUIRED)
lumora_targets_in(${PROJECT_SOURCE_DIR}/api api_libraries)
lumora_static_closure(layer_libraries ${api_libraries})
# Their objects go into the shared library too, so they are
# position-independent. GCC would then call each function that may be
# exported through the PLT instead of inlining it, in case another module
# replaced it; nothing is meant to (clang assumes so already).
set_target_properties(${layer_libraries} PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(library IN LISTS layer_libraries)
    target_compile_options(${library} PRIVATE -fno-semantic-interposition)
  endforeach()
endif()

# Every object of the layers, linked whole; lumora_search.map keeps what is
# named in the library's own namespaces (LumoraSearch, lumora) in the dynamic
# symbol table and binds everything else inside, so an application's own
# `strings::` or `search::` never meets ours.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/lumora_search.cpp
  CONTENT "// The shared library's objects all come from the layers' libraries.\n")
add_library(lumora_search SHARED ${PROJECT_BINARY_DIR}/lumora_search.cpp)
set(export_map ${PROJECT_SOURCE_DIR}/cmake/lumora_search.map)
target_link_libraries(lumora_search PRIVATE
  -Wl,--whole-archive ${layer_libraries} -Wl,--no-whole-archive)
target_link_options(lumora_search PRIVATE -Wl,--version-script=${export_map})
set_target_properties(lumora_search PROPERTIES
  EXPORT_NAME LumoraSearch
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${export_map}
  UNITY_BUILD OFF)
target_include_directories(lumora_search INTERFACE
  $<BUILD_INTERFACE:${LUMORA_INCLUDE_ROOT}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(lumora_search INTERFACE cxx_std_20)
target_link_libraries(lumora_search INTERFACE Threads::Threads nlohmann_json::nlohmann_json)
# A library built with sanitizers needs their runtimes in the application.
target_link_options(lumora_search INTERFACE ${LUMORA_SANITIZER_LINK_OPTIONS})
add_library(LumoraSearch::LumoraSearch ALIAS lumora_search)

install(TARGETS lumora_search EXPORT LumoraSearchTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT LumoraSearchTargets NAMESPACE LumoraSearch:: DESTINATION ${LUMORA_INSTALL_CMAKEDIR})

# The public headers and every header they include, found when installing.
install(CODE "
  include(${PROJECT_SOURCE_DIR}/cmake/LumoraPublicHeaders.cmake)
  lumora_public_headers(${PROJECT_SOURCE_DIR} headers)
  foreach(header IN LISTS headers)
    get_filename_component(folder \${header} DIRECTORY)
    file(INSTALL ${PROJECT_SOURCE_DIR}/\${header}
      DESTINATION \${CMAKE_INSTALL_PREFIX}/${LUMORA_INSTALL_INCLUDEDIR}/\${folder})
  endforeach()")

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LumoraSearchConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LumoraSearchConfig.cmake INSTALL_DESTINATION ${LUMORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumoraSearchConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumoraSearchConfig.cmake
  ${PROJECT_BINARY_DIR}/LumoraSearchConfigVersion.cmake DESTINATION ${LUMORA_INSTALL_CMAKEDIR})

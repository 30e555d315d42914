# Installs the library as a CMake package: every static library of the api
# folders and what they link down the stack, the headers of the library's
# layers, and LumoraSearchConfig.cmake, so that an application's
# find_package(LumoraSearch) and target_link_libraries(app LumoraSearch::LumoraSearch)
# work. Included once every library target exists.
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

# `targets` and every project library they link, directly or not.
function(lumora_link_closure out)
  set(pending ${ARGN})
  set(seen)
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
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

lumora_targets_in(${PROJECT_SOURCE_DIR}/api api_libraries)
add_library(lumora_search INTERFACE)
set_target_properties(lumora_search PROPERTIES EXPORT_NAME LumoraSearch)
target_link_libraries(lumora_search INTERFACE ${api_libraries})
target_compile_features(lumora_search INTERFACE cxx_std_20)
# Libraries built with sanitizers need their runtimes in the application too.
target_link_options(lumora_search INTERFACE ${LUMORA_SANITIZER_LINK_OPTIONS})
add_library(LumoraSearch::LumoraSearch ALIAS lumora_search)

lumora_link_closure(installed_libraries lumora_search)
# Targets name the source tree as their include folder; installed, the
# headers sit under include/lumora with the same relative paths.
foreach(target IN LISTS installed_libraries)
  get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT includes)
    continue()
  endif()
  set(rewritten)
  foreach(dir IN LISTS includes)
    if(dir STREQUAL PROJECT_SOURCE_DIR)
      list(APPEND rewritten "$<BUILD_INTERFACE:${dir}>" "$<INSTALL_INTERFACE:${LUMORA_INSTALL_INCLUDEDIR}>")
    elseif(dir MATCHES "^(${PROJECT_SOURCE_DIR}|${PROJECT_BINARY_DIR})/")
      list(APPEND rewritten "$<BUILD_INTERFACE:${dir}>")
    else()
      list(APPEND rewritten "${dir}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${rewritten}")
endforeach()

install(TARGETS ${installed_libraries} EXPORT LumoraSearchTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT LumoraSearchTargets NAMESPACE LumoraSearch:: DESTINATION ${LUMORA_INSTALL_CMAKEDIR})

foreach(layer platform text offline model core api)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer} DESTINATION ${LUMORA_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LumoraSearchConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LumoraSearchConfig.cmake INSTALL_DESTINATION ${LUMORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumoraSearchConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumoraSearchConfig.cmake
  ${PROJECT_BINARY_DIR}/LumoraSearchConfigVersion.cmake DESTINATION ${LUMORA_INSTALL_CMAKEDIR})

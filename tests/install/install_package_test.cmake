# Installs the build tree into a temporary prefix, then configures and builds
# an application against it from a temporary folder outside the tree, and
# runs its program RUN when one is named, with a home of its own; given
# WRITE_REGION, that program writes the fixture region for RUN's argument.
# Expects BUILD_DIR, APP_DIR, CXX_COMPILER and GENERATOR.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
set(arguments)
if(DEFINED WRITE_REGION)
  run(${WRITE_REGION} ${work}/region)
  set(arguments ${work}/region)
endif()
run(${CMAKE_COMMAND} -S ${APP_DIR} -B ${work}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${work}/prefix)
run(${CMAKE_COMMAND} --build ${work}/build -j 4)
if(DEFINED RUN)
  set(home ${work}/home)
  run(${CMAKE_COMMAND} -E env HOME=${home} XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
      XDG_CONFIG_HOME=${home}/config ${work}/build/${RUN} ${arguments})
endif()
file(REMOVE_RECURSE ${work})

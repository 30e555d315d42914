# lumora_public_headers(root out): the headers of `root`/api and every header
# of the tree they include, directly or not, as paths relative to `root`.
# Quoted includes name headers from the tree's root; others are not ours.
# Also runs in install scripts, which set no policies.
cmake_policy(VERSION 3.25)

function(lumora_public_headers root out)
  file(GLOB_RECURSE pending RELATIVE ${root} ${root}/api/*.hpp)
  set(seen)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${root}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${root}/${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# lumora_public_headers(root out): the headers of `root`/api, the headers the
# guide's programs (samples/guide) include besides them (an application
# pumps the main queue and shuts the library down through platform/), and
# every header of the tree these include, directly or not, as paths relative
# to `root`. Includes of "lumora/..." or <lumora/...> name headers from the
# tree's root; others are not ours.
# Also runs in install scripts, which set no policies.
cmake_policy(VERSION 3.25)

# The headers of the tree that the include lines `lines` name.
function(lumora_included_headers root lines out)
  set(headers)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]lumora/([^\">]+)[\">].*" "\\1" included "${line}")
    if(EXISTS ${root}/${included})
      list(APPEND headers ${included})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

function(lumora_public_headers root out)
  file(GLOB_RECURSE pending RELATIVE ${root} ${root}/api/*.hpp)
  file(GLOB programs ${root}/samples/guide/*.cpp)
  foreach(program IN LISTS programs)
    file(STRINGS ${program} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]lumora/")
    lumora_included_headers(${root} "${includes}" more)
    list(APPEND pending ${more})
  endforeach()
  set(seen)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${root}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]lumora/")
    lumora_included_headers(${root} "${includes}" more)
    list(APPEND pending ${more})
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

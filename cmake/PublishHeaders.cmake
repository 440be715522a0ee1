# quirn_publish_headers(<target> <scope>): the target's own headers become "<folder>/name.h" to it and,
# with PUBLIC or INTERFACE, to what links it, and nothing else: each library gets an include root of its
# own, a build-tree folder holding one link named after the source folder.
function(quirn_publish_headers target scope)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

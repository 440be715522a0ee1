# quirn_forbid_includes(<folder> <other>): configuring fails when a source of src/<folder> includes a
# header of src/<other>. The sources are watched, so adding such an include re-runs the check.
function(quirn_forbid_includes folder other)
  file(GLOB sources CONFIGURE_DEPENDS ${QUIRN_SOURCE_ROOT}/${folder}/*.cpp ${QUIRN_SOURCE_ROOT}/${folder}/*.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  foreach(source ${sources})
    file(STRINGS ${source} wrong REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${other}/")
    if(wrong)
      message(FATAL_ERROR "src/${folder} must not include src/${other}: ${source}: ${wrong}")
    endif()
  endforeach()
endfunction()

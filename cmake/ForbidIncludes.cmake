# The layer check: configuring fails when a source includes a folder that its layer must not see, or
# includes a project header in a form the check cannot place. Every project header is included as
# "folder/name.h" (the codec library's C interface, transg32.h, is the one bare name); the sources are
# watched, so adding an include re-runs the check.

# folder -> the folders its sources never include. The engine and everything under it know no window
# code; the two windows know nothing of each other (app/ wires them).
set(QUIRN_LAYER_TABLE
  "codec:         ui viewer batch effectoptions app"
  "pngrows:       ui viewer batch effectoptions app"
  "platform:      ui viewer batch effectoptions app"
  "effects:       ui viewer batch effectoptions app"
  "imagefiles:    ui viewer batch effectoptions app"
  "conversion:    ui viewer batch effectoptions app"
  "ui:            viewer batch effectoptions app"
  "effectoptions: viewer batch app"
  "viewer:        batch app"
  "batch:         viewer app"
)

function(quirn_check_includes)
  file(GLOB folders LIST_DIRECTORIES true ${QUIRN_SOURCE_ROOT}/* ${CMAKE_SOURCE_DIR}/app)
  foreach(dir ${folders})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(folder ${dir} NAME)
    set(forbidden "")
    foreach(row ${QUIRN_LAYER_TABLE})
      string(REGEX MATCH "^[a-z]+" name "${row}")
      if(name STREQUAL folder)
        string(REGEX REPLACE "^[a-z]+:[ ]*" "" cells "${row}")
        separate_arguments(forbidden UNIX_COMMAND "${cells}")
      endif()
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.c ${dir}/*.cpp ${dir}/*.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
    foreach(source ${sources})
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(header MATCHES "\\.moc$" OR header STREQUAL "transg32.h")
          continue()
        endif()
        if(NOT header MATCHES "^[a-z]+/[^/]+$")
          message(FATAL_ERROR "${source}: include \"${header}\" as \"folder/name.h\"")
        endif()
        string(REGEX REPLACE "/.*" "" target_folder "${header}")
        if(target_folder IN_LIST forbidden)
          message(FATAL_ERROR "src/${folder} must not include ${target_folder}/: ${source}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# mosvel_soname(<variable> <pkg-config prefix> <library name>)
#   Sets <variable> to the SONAME of lib<library name> as pkg-config found it
#   (read from the file itself), for the code that loads the library at its
#   first use: a system whose library carries another SONAME builds right.
function(mosvel_soname variable prefix name)
  set(file "")
  foreach(library IN LISTS ${prefix}_LINK_LIBRARIES)
    get_filename_component(base "${library}" NAME)
    if(base MATCHES "^lib${name}\\.so")
      set(file "${library}")
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "lib${name}: no shared library among ${prefix}_LINK_LIBRARIES (${${prefix}_LINK_LIBRARIES})")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the SONAME of ${file}")
  endif()
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump ERROR_VARIABLE dumpError
                  RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" found "${dump}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the SONAME of ${file}: ${dumpError}")
  endif()
  # A library updated to another SONAME configures the tree again.
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

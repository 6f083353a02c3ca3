# Read by cpack for each generator. Without `file` cpack cannot strip, and without dpkg-shlibdeps
# it would quietly build a package that depends on nothing: stop instead, and say what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool file:file dpkg-shlibdeps:dpkg-dev)
    string(REPLACE ":" ";" tool ${tool})
    list(GET tool 0 command)
    list(GET tool 1 package)
    find_program(found_${command} ${command})
    if(NOT found_${command})
      message(FATAL_ERROR "building the Debian package needs ${command}: apt-get install ${package}")
    endif()
  endforeach()
endif()

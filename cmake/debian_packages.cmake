# przelicz_check_debian_packages(<list>): on a Debian machine, stops the configuration with
# one line naming the packages of <list> in scripts/packages-debian.txt that are not
# installed, and the command that installs them. Elsewhere (no dpkg-query) it does nothing;
# -DPRZELICZ_CHECK_PACKAGES=OFF turns it off.
option(PRZELICZ_CHECK_PACKAGES "Check that the Debian packages of the build are installed" ON)

function(przelicz_check_debian_packages list)
  find_program(PRZELICZ_DPKG_QUERY dpkg-query)
  mark_as_advanced(PRZELICZ_DPKG_QUERY)
  if(NOT PRZELICZ_CHECK_PACKAGES OR NOT PRZELICZ_DPKG_QUERY)
    return()
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/scripts/packages-debian.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(wanted)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    if(line MATCHES "^[ \t]*${list}[ \t]+([^ \t]+)")
      list(APPEND wanted ${CMAKE_MATCH_1})
    endif()
  endforeach()
  execute_process(COMMAND ${PRZELICZ_DPKG_QUERY} -W "-f=\${Package} \${Status}\n" ${wanted}
                  OUTPUT_VARIABLE status ERROR_QUIET)
  set(missing)
  foreach(package IN LISTS wanted)
    string(REPLACE "+" "\\+" pattern "${package}")
    if(NOT status MATCHES "(^|\n)${pattern} install ok installed")
      list(APPEND missing ${package})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing " " missing)
    message(NOTICE "przelicz: missing Debian packages: ${missing}; install them with "
                   "\"bash scripts/demo.sh\" or, as root, \"apt-get install -y ${missing}\"")
    message(FATAL_ERROR "Debian packages missing, see the line above.")
  endif()
endfunction()

# What `cmake --install` puts where, and the packages that CPack makes of it:
#   Linux:   bin/przelicz, share/man/man1/przelicz.1.gz and share/doc/przelicz (the README,
#            copyright, changelog.gz); `cpack -G DEB` makes the .deb of it.
#   Windows: przelicz.exe, PRZELICZ.TXT (the manual for Windows) and READ-ME.TXT, both with
#            CR LF line ends; `cpack -G ZIP` makes the .zip.
include(GNUInstallDirs)

# Installing (and so packing) needs only the program and its manual built, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(PRZELICZ_PACKAGE_MAINTAINER "przelicz maintainers <przelicz@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# The manual page carries the project's version in its footer.
set(manual_source ${PROJECT_SOURCE_DIR}/doc/przelicz.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manual_source}
                                                                ${PROJECT_SOURCE_DIR}/doc/changelog)
file(READ ${manual_source} manual)
string(REGEX REPLACE "\"przelicz [^\"]*\"" "\"przelicz ${PROJECT_VERSION}\"" manual "${manual}")
set(manual_page ${PROJECT_BINARY_DIR}/doc/przelicz.1)
file(CONFIGURE OUTPUT ${manual_page} CONTENT "${manual}" @ONLY)

# A new version needs its entry in the changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^przelicz \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins with \"${latest}\": it needs an entry for "
                      "przelicz ${PROJECT_VERSION}")
endif()

set(CPACK_PACKAGE_NAME przelicz)
set(CPACK_PACKAGE_VENDOR "przelicz developers")
set(CPACK_PACKAGE_CONTACT "${PRZELICZ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recalculates the sale prices of a dBASE price table")
set(CPACK_PACKAGE_DESCRIPTION
    "The unattended price-recalculation job of a Polish office system that keeps\n"
    "its data in dBASE-format tables. Started in the folder of the price table\n"
    "AS.DBF, it opens the table exclusively and sets the sale prices CENAM and\n"
    "CENA2M of every record from its purchase price and tax rate, rounded to two\n"
    "decimals half away from zero.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  # The two texts of the zip are written for a Windows office (Task Scheduler, ERRORLEVEL,
  # the console's keys), not made from the manual page, which is about running on Linux.
  set(windows_texts)
  foreach(name IN ITEMS READ-ME.TXT PRZELICZ.TXT)
    configure_file(${PROJECT_SOURCE_DIR}/doc/${name}.in ${PROJECT_BINARY_DIR}/doc/${name} @ONLY
                   NEWLINE_STYLE CRLF)
    list(APPEND windows_texts ${PROJECT_BINARY_DIR}/doc/${name})
  endforeach()
  # Written at configure time; the target is there for the build preset of the program.
  add_custom_target(przelicz_manual)

  install(TARGETS przelicz RUNTIME DESTINATION .)
  install(FILES ${windows_texts} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  find_program(PRZELICZ_GZIP gzip REQUIRED)
  # Compressed as Debian wants its manual pages and changelogs: best, without a time stamp.
  set(compressed)
  foreach(file IN ITEMS ${manual_page} ${PROJECT_SOURCE_DIR}/doc/changelog)
    get_filename_component(name ${file} NAME)
    set(out ${PROJECT_BINARY_DIR}/doc/${name}.gz)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${PRZELICZ_GZIP} -9nc ${file} > ${out}
                       DEPENDS ${file})
    list(APPEND compressed ${out})
  endforeach()
  add_custom_target(przelicz_manual ALL DEPENDS ${compressed})

  install(TARGETS przelicz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/doc/przelicz.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/copyright
                ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# The library for the office's other programs (cmake/library.cmake, install component
# "development"). On Linux it is a package of its own beside the program's, libprzelicz-dev,
# with the copyright and changelog every Debian package carries; the Windows zip holds it
# beside the program (lib/, include/przelicz/, lib/cmake/przelicz/).
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libprzelicz-dev COMPONENT development)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  # Each package's description begins with its own summary line: CPack would put the
  # program's summary before both.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
      "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  # Unspecified: every install rule that names no component, the program's.
  set(CPACK_COMPONENTS_ALL Unspecified development)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME przelicz)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libprzelicz-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtermkey-dev")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "runtime of przelicz for programs over dBASE tables (static library)\n"
      "The run-time library under the price-recalculation job przelicz, for the\n"
      "office's other programs: dBASE tables shared between workstations with\n"
      "record and file locks, the console screen and keyboard, the error handling\n"
      "with its dialog and error.log, the process start-up and shutdown, and the\n"
      "office's utility routines (a confirmation window, text files, table\n"
      "creation with its log, lock and append retries). It holds libprzelicz.a,\n"
      "its headers, a CMake package (przelicz::przelicz) and a pkg-config file.")
  string(JOIN "" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION ${CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION})
endif()

# The systemd units of the nightly job (POSIX): przelicz@.service runs the program once in
# the folder its instance names, przelicz@.timer starts it every night. Their place,
# lib/systemd/system under the prefix, is one systemd reads for /usr and /usr/local. The
# service names the program by its full path, which only the install knows (cpack installs
# under /usr, `cmake --install` under its prefix), so it is written then.
if(NOT WIN32)
  set(unit_template ${PROJECT_SOURCE_DIR}/systemd/przelicz@.service.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${unit_template})
  install(CODE "
    set(units \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    string(MD5 staged \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(staged \"${PROJECT_BINARY_DIR}/systemd/\${staged}\")
    file(READ \"${unit_template}\" unit)
    string(REPLACE @PRZELICZ_UNIT_BINDIR@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
           unit \"\${unit}\")
    file(WRITE \"\${staged}/przelicz@.service\" \"\${unit}\")
    file(INSTALL \"\${staged}/przelicz@.service\" \"${PROJECT_SOURCE_DIR}/systemd/przelicz@.timer\"
         DESTINATION \"\${units}\")
  ")
endif()

include(CPack)

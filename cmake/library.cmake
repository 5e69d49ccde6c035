# The runtime as a library for the office's other programs. `cmake --install` puts, in the
# install component "development":
#   lib/libprzelicz.a              (lib/<multiarch>/ on Debian) every layer but the program's own routines (app/) and the
#                                  in-memory test platform, in one static library
#   include/przelicz/<folder>/     the headers a program calls (PRZELICZ_PUBLIC_HEADERS)
#   lib/cmake/przelicz/            the CMake package: find_package(przelicz CONFIG) gives the
#                                  imported target przelicz::przelicz
#   lib/pkgconfig/przelicz.pc      the same for pkg-config
# The numeric rules' compile requirements (C++20, no fused or reassociated floating-point
# operations, long double as the x87 80-bit format) travel with the target and the .pc file,
# so a caller's inline arithmetic follows them too.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# On Debian the library goes to the multiarch folder (lib/x86_64-linux-gnu) under every
# prefix, where pkg-config and find_package look for it, also when cross-building.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT WIN32)
  set(PRZELICZ_LIBRARY_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(PRZELICZ_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR})
endif()

# The headers a program needs to run a routine of its own under the start-up and shutdown and
# to call the library's routines and the layer commands they build on. Every header they
# include must be in this list (the install test compiles each installed header alone).
set(PRZELICZ_PUBLIC_HEADERS
    platform/platform.h platform/native.h platform/system.h platform/console.h
    core/value.h core/process.h core/settings.h core/call_frames.h core/numeric_context.h
    core/error_record.h core/text_compare.h
    value/arithmetic.h value/numeric_text.h value/extended.h value/decimal_rounding.h
    value/powers_of_ten.h
    runtime/startup.h runtime/default_error.h
    table/commands.h table/lock_commands.h table/field_commands.h table/traversal.h
    table/create_commands.h
    screen/colors.h screen/position.h screen/frames.h screen/regions.h screen/text_output.h
    screen/keyboard.h screen/key_codes.h screen/set.h screen/screen_context.h
    base/routines.h
    util/display_routines.h util/text_files.h util/table_creation.h util/lock_retries.h
    util/file_functions.h)

set(PRZELICZ_LIBRARY_LAYERS przelicz_platform przelicz_platform_native przelicz_core
    przelicz_value przelicz_runtime przelicz_table przelicz_screen przelicz_base przelicz_util)
set(library_objects)
foreach(layer IN LISTS PRZELICZ_LIBRARY_LAYERS)
  list(APPEND library_objects $<TARGET_OBJECTS:${layer}>)
endforeach()
add_library(przelicz_library STATIC ${library_objects})
set_target_properties(przelicz_library PROPERTIES OUTPUT_NAME przelicz EXPORT_NAME przelicz
                                                  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# -fno-fast-math only undoes a caller's -ffast-math that comes before it; the .pc file leaves
# it out (Debian's lintian refuses math options there), the README says why it is needed.
set(PRZELICZ_USAGE_OPTIONS -ffp-contract=off -mlong-double-80)
target_compile_features(przelicz_library INTERFACE cxx_std_20)
target_compile_options(przelicz_library INTERFACE ${PRZELICZ_USAGE_OPTIONS} -fno-fast-math)
target_include_directories(przelicz_library INTERFACE
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/przelicz>)
set(pc_requires "")
set(pc_libs "")
if(PRZELICZ_PLATFORM STREQUAL "posix")
  # The terminal front end's libtermkey (platform/CMakeLists.txt imports it in its own folder).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TERMKEY REQUIRED IMPORTED_TARGET termkey)
  target_link_libraries(przelicz_library INTERFACE PkgConfig::TERMKEY)
  set(pc_requires "Requires: termkey")
endif()
# A library built with the sanitizers needs their run-time libraries in the program.
if(PRZELICZ_ASAN)
  target_link_options(przelicz_library INTERFACE -fsanitize=address,undefined)
  set(pc_libs " -fsanitize=address,undefined")
endif()

install(TARGETS przelicz_library EXPORT przelicz_targets
        ARCHIVE DESTINATION ${PRZELICZ_LIBRARY_DIR} COMPONENT development)
# An install with --strip (and so the packages) drops the library's debugging information and
# the compilers' notes; its symbols stay, since a program links against them.
if(CMAKE_STRIP)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PRZELICZ_LIBRARY_DIR}/$<TARGET_FILE_NAME:przelicz_library>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT development)
endif()
foreach(header IN LISTS PRZELICZ_PUBLIC_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/przelicz/${folder} COMPONENT development)
endforeach()

set(package_dir ${PRZELICZ_LIBRARY_DIR}/cmake/przelicz)
install(EXPORT przelicz_targets NAMESPACE przelicz:: FILE przelicz-targets.cmake
        DESTINATION ${package_dir} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/przelicz-config.cmake.in
                              ${PROJECT_BINARY_DIR}/package/przelicz-config.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/przelicz-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/przelicz-config.cmake
              ${PROJECT_BINARY_DIR}/package/przelicz-config-version.cmake
        DESTINATION ${package_dir} COMPONENT development)

# The .pc file finds its prefix from its own place, so the tree may be installed anywhere.
set(pc_dir ${PRZELICZ_LIBRARY_DIR}/pkgconfig)
file(RELATIVE_PATH pc_to_prefix /root/${pc_dir} /root)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
list(JOIN PRZELICZ_USAGE_OPTIONS " " pc_cflags)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package/przelicz.pc CONTENT
"prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${PRZELICZ_LIBRARY_DIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/przelicz

Name: przelicz
Description: The runtime of przelicz for programs over dBASE tables
Version: ${PROJECT_VERSION}
${pc_requires}
Cflags: -I\${includedir} -std=c++20 ${pc_cflags}
Libs: -L\${libdir} -lprzelicz${pc_libs}
" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/przelicz.pc DESTINATION ${pc_dir}
        COMPONENT development)

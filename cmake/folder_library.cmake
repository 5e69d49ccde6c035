# przelicz_folder_library(<name> <dir>... [EXCLUDE <file>...]): one static library of every
# .cpp in the given folders (not their subfolders), leaving out tests, the process entry and
# the files named after EXCLUDE. A folder with nothing in it yet still gives an (empty)
# library, so the link lines stay the same as the layers grow. Each library also gets its
# link check (przelicz_layer_check).
function(przelicz_folder_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "EXCLUDE")
  set(sources)
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  foreach(file IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${file}$")
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  przelicz_layer_check(${name})
endfunction()

# przelicz_layer_check(<library>): a program that links every object of the library, not
# only those something calls, with nothing but the libraries it names in
# target_link_libraries. A call from the library into a layer it does not name then fails
# the build, even before anything calls the code that makes it.
function(przelicz_layer_check library)
  set(check ${library}_links)
  add_executable(${check} ${PROJECT_SOURCE_DIR}/cmake/layer_check.cpp)
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                            ${PROJECT_BINARY_DIR}/layer_checks)
endfunction()

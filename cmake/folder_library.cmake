# przelicz_folder_library(<name> <dir>...): one static library of every .cpp in the given
# folders, leaving out tests and the process entry. A folder with nothing in it yet still
# gives a (empty) library, so the link line stays the same as the layers grow.
function(przelicz_folder_library name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()

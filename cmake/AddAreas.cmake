# add_areas(NAME...): adds the named sub-folders of the current source folder, each one
# area (a test suite, a host, a layer), in the order given. The list is explicit: a folder
# is built only when its parent names it. A named folder without a CMakeLists.txt, and a
# sub-folder with a CMakeLists.txt that its parent does not name (an area added without
# its line here), both stop the configuration with a message, so no area is skipped
# silently.
function(add_areas)
  foreach(_area ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_area}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${_area}/CMakeLists.txt is missing "
                          "(the area is named in ${CMAKE_CURRENT_LIST_FILE})")
    endif()
    add_subdirectory(${_area})
  endforeach()
  # Only a check: which sub-folders hold a CMakeLists.txt that no line names.
  file(GLOB _lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_list ${_lists})
    get_filename_component(_sub ${_list} DIRECTORY)
    if(NOT _sub IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${_sub} has a CMakeLists.txt but is not "
                          "named in ${CMAKE_CURRENT_LIST_FILE}: add it to add_areas(...) there")
    endif()
  endforeach()
endfunction()

# velmorin_require_targets(WHAT TARGET...): stops the configuration when a target that WHAT
# needs does not exist (a DLL left out for a missing .def or .rc, a host not built), instead
# of leaving WHAT out without a word.
function(velmorin_require_targets what)
  foreach(_t ${ARGN})
    if(NOT TARGET ${_t})
      message(FATAL_ERROR "${what} needs the target ${_t}, which this build does not define")
    endif()
  endforeach()
endfunction()

get_filename_component(VELMORIN_TESTING_REPO "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# velmorin_gtest_main(): the library with the main of every GoogleTest program
# (tests/support/gtest_main.cpp, in place of GoogleTest's gtest_main): a program that ran
# no test fails, and GTEST_* variables in the environment do not select its tests. Made
# once, after GoogleTest was added.
function(velmorin_gtest_main)
  if(NOT TARGET velmorin_gtest_main)
    add_library(velmorin_gtest_main STATIC ${VELMORIN_TESTING_REPO}/tests/support/gtest_main.cpp)
    target_link_libraries(velmorin_gtest_main PUBLIC gtest)
  endif()
endfunction()

# velmorin_add_gtest(NAME SOURCES src... [LIBS lib...] [DRIVE X:] [LOCKS name...] [TIMEOUT s])
# One GoogleTest program = one CTest entry, started through Wine by scripts/winrun.sh (the
# build's emulator), in the i686 and in the x86_64 build alike.
#
# The tests run side by side (ctest -j2), so each program gets alone what it writes:
#
# - DRIVE X: gives the program a drive of its own: winrun.sh maps a free drive letter of the
#   prefix (X: when it is free, else the next free one) to a fresh temporary folder and
#   starts the program in its root, so root-relative paths ("\status.txt") land there. The
#   letter is taken atomically, so two programs never share one, and the link and the folder
#   go when the program ends (or, after a killed run, when the next winrun.sh starts).
#   Rule: a test program never names its drive letter; it finds it from its current
#   directory (TestDriveRoot() of tests/support), since it may get another than X:.
# - Temporary files go below the current directory (the drive above) or into a folder
#   named after the process id, never into a fixed shared folder.
# - What cannot be private is declared with LOCKS, as CTest resource locks; tests holding
#   the same lock never run at the same time. The locks in use:
#     registry - writes the filter's key (HKLM\SOFTWARE\Felmo\Velmorin) or the web
#                service's key (HKLM\SYSTEM\CurrentControlSet\Services\W3SVC);
#     desktop  - shows top-level windows (they take the activation) or needs the keyboard
#                focus to stay in its own windows.
#   A test that uses one of these without declaring it is a fault of that test.
function(velmorin_add_gtest name)
  cmake_parse_arguments(T "" "DRIVE;TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock velmorin_gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env "")
  if(T_DRIVE)
    list(APPEND env "WINRUN_DRIVE=${T_DRIVE}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}"
                       LABELS ${CMAKE_SYSTEM_PROCESSOR})
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()

# velmorin_add_script_test(NAME [LOCKS name...] [TIMEOUT s] COMMAND cmd args...)
# A test run by a script of this machine (bash), with the same labels and locks.
function(velmorin_add_script_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LOCKS;COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${CMAKE_SYSTEM_PROCESSOR})
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()

# velmorin_add_i686_export_check(NAME TARGET KIT_PATH LIST)
# Checks the export table of the i686 kit's DLL of TARGET against LIST ("ordinal name" per
# line) with tests/support/check_exports.sh: the i686 build checks its own DLL, the x86_64
# build the one at KIT_PATH in the kit build VELMORIN_KIT_BUILD (no emulator needed).
function(velmorin_add_i686_export_check name target kit_path list)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_dll "${VELMORIN_KIT_BUILD}/${kit_path}")
  else()
    set(_dll $<TARGET_FILE:${target}>)
  endif()
  velmorin_add_script_test(${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/check_exports.sh ${_dll} i686 ${list})
endfunction()

# velmorin_refuse_duplicate_tests(): called last in the top folder's CMakeLists.txt, refuses
# the configuration when two tests of the build have one name. CMake accepts that in two
# folders, but CTest's selections and results name tests only by name: a run would count
# one test for the other.
function(velmorin_refuse_duplicate_tests)
  set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  set(seen "")
  set(twice "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(test IN_LIST seen)
        list(APPEND twice "${test} (in ${_velmorin_test_dir_${test}} and in ${dir})")
      else()
        list(APPEND seen "${test}")
        set(_velmorin_test_dir_${test} "${dir}")
      endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  if(twice)
    list(JOIN twice "\n  " twice)
    message(FATAL_ERROR "two tests of one name in this build (CTest could not tell them apart):\n  ${twice}")
  endif()
endfunction()

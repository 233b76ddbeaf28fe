# How the kit's DLLs and programs are made the same, byte for byte, by every build of the
# same sources, and how they ship without their debug information.
#
# - No link time in the PE headers or the export table (--no-insert-timestamp writes 0):
#   a file then depends on its sources and the toolchain only, also when an incremental
#   build did not relink it after a commit.
# - The folders the sources and the build sit in never reach a file: the compiler writes
#   /velmorin for the source folder and /velmorin/build/<processor> for the build folder in
#   the debug information and in __FILE__. A debugger finds the sources again with
#   "set substitute-path /velmorin <checkout>".
# - Our own code carries line tables (-g, which does not change the code GCC makes), so
#   a crash address in the kit resolves to a function and a line from the separate debug
#   file (velmorin_split_debug below).
add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/velmorin>"
  # given last, so it wins for a build folder inside the source folder
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=/velmorin/build/${CMAKE_SYSTEM_PROCESSOR}>")

# velmorin_kit_debug_info() - called before the kit's own folders are added: their code
# gets line tables; undone by velmorin_end_kit_debug_info() before the tests, hosts and
# benchmarks, which ship nowhere and build faster without.
macro(velmorin_kit_debug_info)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-g>")
endmacro()
macro(velmorin_end_kit_debug_info)
  get_directory_property(_velmorin_opts COMPILE_OPTIONS)
  list(REMOVE_ITEM _velmorin_opts "$<$<COMPILE_LANGUAGE:C,CXX>:-g>")
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_velmorin_opts}")
endmacro()

# velmorin_split_debug(TARGET) - right after TARGET is linked, its debug information and
# symbols move into <file>.debug beside it (objcopy --only-keep-debug), and the file itself
# is stripped and gets a debug link naming that file (with its CRC, so a debugger takes
# only the matching one). The build's own tests then load and check the stripped file, the
# one the kit ships; the .debug files stay in the build folder.
#   addr2line -f -C -e Velmorin.dll.debug 0x<address>   (address = image base + offset)
function(velmorin_split_debug target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy of the MinGW binutils not found: ${target} cannot be stripped")
  endif()
  set(_file "$<TARGET_FILE:${target}>")
  # objcopy writes a PE file's header anew with the time of day unless SOURCE_DATE_EPOCH
  # names one: 0, as the linker wrote it.
  set(_objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${_objcopy} --only-keep-debug ${_file} ${_file}.debug
    COMMAND ${_objcopy} --strip-all ${_file}
    # a separate step: the link's CRC is taken of the finished debug file
    COMMAND ${_objcopy} --add-gnu-debuglink=${_file}.debug ${_file}
    VERBATIM)
endfunction()

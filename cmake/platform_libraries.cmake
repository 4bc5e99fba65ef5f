# tolvane_platform_libraries(SCRIPT DIR NAME [FILE...]): the desktop's own C
# libraries (SDL 1.2, zlib, libpng, FreeType) built from Debian's sources for
# another platform by scripts/SCRIPT into DIR, at configure time. The script
# does nothing while its build is current; the tree is configured again, and
# so the script run again, whenever it, debian-sources.sh or a FILE changes.
# NAME says whose libraries they are in messages. Sets `prefix` to where
# they are installed.
function(tolvane_platform_libraries script dir name)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${script} ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${name} C libraries could not be fetched or built (scripts/${script})")
  endif()
  file(STRINGS ${dir}/prefix/VERSIONS versions)
  message(STATUS "The ${name} libraries: ${versions}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/scripts/${script} ${PROJECT_SOURCE_DIR}/scripts/debian-sources.sh ${ARGN}
    ${dir}/prefix/STAMP)
  set(prefix ${dir}/prefix PARENT_SCOPE)
endfunction()

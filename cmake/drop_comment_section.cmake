# Run by cpack between staging and packing (CPACK_PRE_BUILD_SCRIPTS): takes the .comment
# section, the compilers' version strings, out of the programs, as Debian's own stripping does.
# The staging folder holds one folder per component.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "No programs staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_TALMORO_OBJCOPY} --remove-section=.comment ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

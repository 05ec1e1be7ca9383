# Runs in CPack after the staged install: drops the sections that a plain strip leaves in the
# program and its windows module, as Debian's dh_strip does.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/*/anniversaries/*.so")
foreach(program IN LISTS programs)
    execute_process(
        COMMAND "${CPACK_TAVIO_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Read by CPack before it makes the package.

# Without dpkg-shlibdeps CPack would make a package that depends on nothing at all, which then
# fails to start where Qt or libical is missing; without file it stops half-way with a message
# naming neither. So refuse at once, naming what to install.
cmake_policy(SET CMP0109 NEW) # a program is one we may run
set(missing)
set(install)
find_program(tavio_shlibdeps dpkg-shlibdeps NO_CACHE)
if(NOT tavio_shlibdeps)
    list(APPEND missing "dpkg-shlibdeps, from the Debian package dpkg-dev")
    list(APPEND install dpkg-dev)
endif()
find_program(tavio_file file NO_CACHE)
if(NOT tavio_file)
    list(APPEND missing "file, from the Debian package file")
    list(APPEND install file)
endif()
if(missing)
    list(JOIN missing "; and " missing)
    list(JOIN install " " install)
    message(FATAL_ERROR "Making the Debian package needs ${missing}: "
        "sudo apt-get install ${install}")
endif()

# Every file in the package gets the time of the last commit (or, outside a git checkout, the
# release date), so that the same commit makes the same bytes. A SOURCE_DATE_EPOCH given by the
# builder stands.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_TAVIO_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
        set(epoch ${CPACK_TAVIO_RELEASE_EPOCH})
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

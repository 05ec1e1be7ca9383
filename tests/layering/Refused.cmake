# Builds one layering probe; succeeds only when the build fails and the compiler's messages
# match REFUSAL, so that a probe cannot pass by failing for another reason. HEADER, when not
# empty, is the forbidden header, which must exist.
# cmake -DBUILD_DIR=<build tree> -DTARGET=<probe> -DREFUSAL=<regex> [-DHEADER=<path>] -P Refused.cmake
if(HEADER AND NOT EXISTS "${HEADER}")
    message(FATAL_ERROR "${TARGET} reaches for ${HEADER}, which is not there")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} compiled, and must not:\n${output}")
endif()
if(NOT output MATCHES "${REFUSAL}")
    message(FATAL_ERROR
        "${TARGET} did not compile, but not where and why it must (${REFUSAL}):\n${output}")
endif()
message(STATUS "${TARGET} refused as it must")

# Compiles one case of a compile-time check and judges the result:
#   cmake -DCOMPILER=c++ -DFLAGS="..." -DSOURCE=file -DCASE=n [-DEXPECT=regex] -P ExpectCompile.cmake
# Without EXPECT the case must compile without a warning; with it, the compiler must
# refuse the case and its diagnostic must match EXPECT.
separate_arguments(FLAG_LIST UNIX_COMMAND "${FLAGS}")
if("${EXPECT}" STREQUAL "")
  list(APPEND FLAG_LIST -Werror)
endif()
execute_process(
  COMMAND ${COMPILER} ${FLAG_LIST} -DCASE=${CASE} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE Result
  OUTPUT_VARIABLE Output
  ERROR_VARIABLE Output)
if("${EXPECT}" STREQUAL "")
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "case ${CASE} must compile, but:\n${Output}")
  endif()
elseif(Result EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled; it must be refused with ${EXPECT}")
elseif(NOT Output MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} was refused without naming ${EXPECT}:\n${Output}")
endif()

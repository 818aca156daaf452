# Run by CPack between its install step and the packing: Debian wants manuals and
# changelogs compressed (gzip -9n: no name or time stamp, so the package is
# reproducible), a copyright file in /usr/share/doc/PACKAGE, and static libraries
# without debug information or compiler notes (CPACK_STRIP_FILES strips only
# programs), as Debian's own packaging strips them.
set(ROOT "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(DOC "${ROOT}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY "${CPACK_DEBUGPATH_COPYRIGHT}" DESTINATION "${DOC}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_DEBUGPATH_CHANGELOG}" DESTINATION "${DOC}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB MANUALS "${ROOT}/share/man/man*/*.[1-9]")
foreach(FILE "${DOC}/changelog" ${MANUALS})
  execute_process(COMMAND gzip -9nf "${FILE}" RESULT_VARIABLE STATUS)
  if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "gzip ${FILE} failed: ${STATUS}")
  endif()
endforeach()
file(GLOB_RECURSE ARCHIVES "${ROOT}/lib/*.a")
foreach(ARCHIVE ${ARCHIVES})
  execute_process(COMMAND "${CPACK_DEBUGPATH_STRIP}" --strip-debug --remove-section=.comment
                          --enable-deterministic-archives "${ARCHIVE}" RESULT_VARIABLE STATUS)
  if(NOT STATUS EQUAL 0)
    message(FATAL_ERROR "strip --strip-debug ${ARCHIVE} failed: ${STATUS}")
  endif()
endforeach()

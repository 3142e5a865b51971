# Run by CPack on the staged tree before it packs it (CPACK_PRE_BUILD_SCRIPTS): what Debian's
# own tools do to a package and an install does not. Manual pages are compressed without a
# name or time in the header, programs lose the .comment and .note sections that strip keeps,
# and every time stamp in the package is SOURCE_DATE_EPOCH's (CPack reads it when it packs).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_WATER_SOURCE_DATE_EPOCH})
# A cross build's dpkg-shlibdeps, which CPack runs next, reads the target's binaries.
if(CPACK_WATER_DEB_HOST_ARCH)
  set(ENV{DEB_HOST_ARCH} ${CPACK_WATER_DEB_HOST_ARCH})
endif()
file(GLOB_RECURSE staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)

set(pages ${staged})
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND ${CPACK_WATER_GZIP} -9n ${page} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CPACK_WATER_GZIP} -9n ${page} failed (${status})")
    endif()
  endif()
endforeach()

set(programs ${staged})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_WATER_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_WATER_STRIP} could not strip ${program}: ${err}")
  endif()
endforeach()


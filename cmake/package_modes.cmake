# Run by CPack on each .deb it made (CPACK_POST_BUILD_SCRIPTS): CPack gives the archive's own
# members (debian-binary, control.tar.gz, data.tar.gz) the modes their files had under the
# umask of the build; dpkg-deb writes 100644 whatever the umask, and so does this, in place.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(READ ${deb} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is not an ar archive")
  endif()
  file(SIZE ${deb} size)
  file(WRITE ${deb}.mode "100644  ")
  set(offset 8)
  # Each member: a 60-byte header (mode at byte 40, eight characters; size at 48, ten), then
  # its data, padded to an even length.
  while(offset LESS size)
    math(EXPR mode_at "${offset} + 40")
    math(EXPR size_at "${offset} + 48")
    file(READ ${deb} mode OFFSET ${mode_at} LIMIT 8)
    file(READ ${deb} length OFFSET ${size_at} LIMIT 10)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${offset}")
    endif()
    if(NOT mode STREQUAL "100644  ")
      execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} count=8 conv=notrunc status=none
                      INPUT_FILE ${deb}.mode RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "could not set the mode of the member at byte ${offset} of ${deb}")
      endif()
    endif()
    math(EXPR offset "${offset} + 60 + ${length} + ${length} % 2")
  endwhile()
  file(REMOVE ${deb}.mode)
endforeach()

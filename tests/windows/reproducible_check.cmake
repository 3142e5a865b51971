# The zip is the same bytes from every build of one commit: the sources as they are now (the
# files git tracks or would track) and freeglut's download copied into another folder, built
# there with scripts/windows under another umask, time zone and locale, must give the zip
# that scripts/windows made in the source tree.
#   cmake -DSOURCE_DIR=.. -DWINDOWS_BUILD=.. -DZIP_NAME=.. -DWORK_DIR=.. -DSOURCE_DATE_EPOCH=..
#         -P reproducible_check.cmake
set(ZIP ${WINDOWS_BUILD}/${ZIP_NAME})
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "${ZIP} is missing: scripts/windows builds it")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../copy_sources.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(copy ${WORK_DIR}/second/build-folder)
water_copy_sources(${SOURCE_DIR} ${copy})
file(COPY ${WINDOWS_BUILD}/freeglut/download DESTINATION ${copy}/build-windows/freeglut)

execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
                        TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
                        /bin/sh -c "umask 002 && scripts/windows >build.log 2>&1"
                WORKING_DIRECTORY ${copy} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${copy}/build.log log)
  message(FATAL_ERROR "scripts/windows in ${copy} failed (${status}):\n${log}")
endif()
set(second ${copy}/build-windows/${ZIP_NAME})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ZIP} ${second} RESULT_VARIABLE differ)
if(differ)
  # Where they differ: the entries' names, sizes and times.
  foreach(zip first second)
    set(path ${ZIP})
    if(zip STREQUAL second)
      set(path ${second})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${path} OUTPUT_VARIABLE list_${zip}
                    ERROR_VARIABLE list_${zip})
  endforeach()
  message(FATAL_ERROR "two builds of the same sources made different zips, ${ZIP} and ${second}.\n"
                      "The first holds:\n${list_first}\nthe second:\n${list_second}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

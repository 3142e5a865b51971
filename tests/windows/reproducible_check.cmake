# The zip is the same bytes from every build of one commit: the sources as they are now (the
# files git tracks or would track) and the downloads of freeglut and of the picture decoders'
# libraries copied into two folders of different names and depths, each built with
# scripts/windows, one after the other, under another umask, time zone and locale, with the
# same SOURCE_DATE_EPOCH; the two zips must be the same bytes.
#   cmake -DSOURCE_DIR=.. -DWINDOWS_BUILD=.. -DZIP_NAME=.. -DWORK_DIR=.. -DSOURCE_DATE_EPOCH=..
#         -P reproducible_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../copy_sources.cmake)
foreach(library freeglut decoders)
  if(NOT EXISTS ${WINDOWS_BUILD}/${library}/download)
    message(FATAL_ERROR "${WINDOWS_BUILD}/${library}/download is missing: scripts/windows fetches "
                        "the sources there")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

# build(DIR UMASK TZ LOCALE): the zip of a fresh copy of the sources in DIR.
function(build dir umask tz locale)
  water_copy_sources(${SOURCE_DIR} ${dir})
  foreach(library freeglut decoders)
    file(COPY ${WINDOWS_BUILD}/${library}/download DESTINATION ${dir}/build-windows/${library})
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
                          TZ=${tz} LC_ALL=${locale}
                          /bin/sh -c "umask ${umask} && scripts/windows >build.log 2>&1"
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ ${dir}/build.log log)
    message(FATAL_ERROR "scripts/windows in ${dir} failed (${status}):\n${log}")
  endif()
endfunction()

set(first ${WORK_DIR}/a)
set(second ${WORK_DIR}/second/build-folder)
build(${first} 022 UTC C)
build(${second} 002 Pacific/Kiritimati C.UTF-8)
set(first ${first}/build-windows/${ZIP_NAME})
set(second ${second}/build-windows/${ZIP_NAME})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  # Where they differ: the entries' names, sizes and times.
  foreach(zip first second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${${zip}} OUTPUT_VARIABLE list_${zip}
                    ERROR_VARIABLE list_${zip})
  endforeach()
  message(FATAL_ERROR "two builds of the same sources made different zips, ${first} and ${second}.\n"
                      "The first holds:\n${list_first}\nthe second:\n${list_second}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# Reproducibility as Debian's checks test it: the sources as they are now (the files git tracks
# or would track) copied into two folders of different names and depths, each configured
# without the tests, built and packed with cpack, one after the other, under another umask,
# time zone and locale; the two .deb files must be the same bytes.
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -DSOURCE_DATE_EPOCH=.. -P reproducible_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND git ls-files --cached --others --exclude-standard WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE files ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files in ${SOURCE_DIR} failed, so the sources are not known: ${err}")
endif()
string(REGEX REPLACE "\n$" "" files "${files}")
string(REPLACE "\n" ";" files "${files}")
get_filename_component(cmake_dir ${CMAKE_COMMAND} DIRECTORY)
find_program(CPACK cpack HINTS ${cmake_dir} REQUIRED)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(jobs GREATER 4)
  set(jobs 4)      # other tests run beside it
endif()

# build(DIR UMASK TZ LOCALE): the package of a fresh copy of the sources in DIR, as DIR/water.deb.
function(build dir umask tz locale)
  foreach(file IN LISTS files)
    if(EXISTS ${SOURCE_DIR}/${file})
      get_filename_component(parent ${dir}/src/${file} DIRECTORY)
      file(COPY ${SOURCE_DIR}/${file} DESTINATION ${parent})
    endif()
  endforeach()
  set(steps
    "umask ${umask}"
    "'${CMAKE_COMMAND}' -S src -B build -DWATER_TESTS=OFF >configure.log 2>&1"
    "'${CMAKE_COMMAND}' --build build -j ${jobs} >build.log 2>&1"
    "'${CPACK}' -G DEB --config build/CPackConfig.cmake -B package >package.log 2>&1")
  string(JOIN " && " script ${steps})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
                          TZ=${tz} LC_ALL=${locale} /bin/sh -c "${script}"
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    foreach(log configure build package)
      if(EXISTS ${dir}/${log}.log)
        file(READ ${dir}/${log}.log text)
        message("${dir}/${log}.log:\n${text}")
      endif()
    endforeach()
    message(FATAL_ERROR "the build in ${dir} failed (${status})")
  endif()
  file(GLOB deb ${dir}/package/*.deb)
  file(RENAME ${deb} ${dir}/water.deb)
endfunction()

build(${WORK_DIR}/a 022 UTC C)
build(${WORK_DIR}/second/build-folder 002 Pacific/Kiritimati C.UTF-8)
set(first ${WORK_DIR}/a/water.deb)
set(second ${WORK_DIR}/second/build-folder/water.deb)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  # Where they differ: the file lists (names, modes, times), then the files themselves.
  file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
  foreach(deb first second)
    execute_process(COMMAND dpkg-deb -c ${${deb}} OUTPUT_VARIABLE list_${deb})
    execute_process(COMMAND dpkg-deb -R ${${deb}} ${WORK_DIR}/unpacked/${deb})
  endforeach()
  set(lists "")
  if(NOT list_first STREQUAL list_second)
    set(lists "The first holds:\n${list_first}\nthe second:\n${list_second}\n")
  endif()
  execute_process(COMMAND diff -r ${WORK_DIR}/unpacked/first ${WORK_DIR}/unpacked/second
                  OUTPUT_VARIABLE files ERROR_VARIABLE files)
  message(FATAL_ERROR "two builds of the same sources made different packages, ${first} and "
                      "${second}.\n${lists}Their files (unpacked in ${WORK_DIR}/unpacked):\n${files}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

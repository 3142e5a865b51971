# Reproducibility as Debian's checks test it: the sources as they are now (the files git tracks
# or would track) copied into two folders of different names and depths, each configured
# without the tests, built and packed with cpack, one after the other, under another umask,
# time zone and locale; the two .deb files must be the same bytes. The two take their time
# stamps by the two roads a build has: the first from SOURCE_DATE_EPOCH in the environment
# (its top CMakeLists.txt a day older, which a tarball's default would take), the second,
# made a git checkout whose one commit is that time, from the default, with no such variable
# for the configure, the build or cpack, as the README's package recipe runs them.
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -P reproducible_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../copy_sources.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
get_filename_component(cmake_dir ${CMAKE_COMMAND} DIRECTORY)
find_program(CPACK cpack HINTS ${cmake_dir} REQUIRED)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(jobs GREATER 4)
  set(jobs 4)      # other tests run beside it
endif()

set(epoch 1700000000)
math(EXPR day_before "${epoch} - 86400")

# build(DIR UMASK TZ LOCALE ROAD): the package of a fresh copy of the sources in DIR, as
# DIR/water.deb; ROAD is "environment" or "commit", the way it takes its time stamps.
function(build dir umask tz locale road)
  water_copy_sources(${SOURCE_DIR} ${dir}/src)
  if(road STREQUAL "environment")
    set(time SOURCE_DATE_EPOCH=${epoch})
    set(road_steps "touch -d @${day_before} src/CMakeLists.txt")
  else()
    set(time --unset=SOURCE_DATE_EPOCH)
    set(git "git -C src -c user.name=water -c user.email=water@example.org -c commit.gpgsign=false")
    set(road_steps
      "${git} init -q"
      "${git} add -A"
      "GIT_AUTHOR_DATE='@${epoch} +0000' GIT_COMMITTER_DATE='@${epoch} +0000' ${git} commit -q --no-verify -m sources")
  endif()
  set(steps
    ${road_steps}
    "umask ${umask}"
    "'${CMAKE_COMMAND}' -S src -B build -DWATER_TESTS=OFF >configure.log 2>&1"
    "'${CMAKE_COMMAND}' --build build -j ${jobs} >build.log 2>&1"
    "'${CPACK}' -G DEB --config build/CPackConfig.cmake -B package >package.log 2>&1")
  string(JOIN " && " script ${steps})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${time} TZ=${tz} LC_ALL=${locale} /bin/sh -c "${script}"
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

build(${WORK_DIR}/a 022 UTC C environment)
build(${WORK_DIR}/second/build-folder 002 Pacific/Kiritimati C.UTF-8 commit)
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

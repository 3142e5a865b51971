# The install after README's first command: a fresh build of the sources in which only what
# scripts/run builds is built (its water_build line names the targets), then cmake --install
# into a fresh prefix, which must succeed and install the program, its manual page and its
# changelog.
file(REMOVE_RECURSE ${WORK_DIR})
file(STRINGS ${SOURCE_DIR}/scripts/run line REGEX "^[ \t]*water_build default ")
if(NOT line)
  message(FATAL_ERROR "scripts/run has no 'water_build default TARGET...' line")
endif()
string(REGEX REPLACE "^[ \t]*water_build default +" "" targets "${line}")
separate_arguments(targets UNIX_COMMAND "${targets}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()
run("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run("the build of ${targets}" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ${targets})
run("cmake --install after building ${targets} alone"
    ${CMAKE_COMMAND} --install ${WORK_DIR}/build --prefix ${WORK_DIR}/prefix)
foreach(file bin/water share/man/man6/water.6 share/doc/water/changelog.gz share/water/pool.rgb)
  if(NOT EXISTS ${WORK_DIR}/prefix/${file})
    message(FATAL_ERROR "the install put no ${file} in the prefix")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

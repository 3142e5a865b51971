# Included by the package tests: water_make_deb(DIR VAR) runs cpack -G DEB from BUILD_DIR's
# configuration into a fresh DIR and sets VAR to the one .deb it made.
function(water_make_deb dir var)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  get_filename_component(cmake_dir ${CMAKE_COMMAND} DIRECTORY)
  find_program(CPACK cpack HINTS ${cmake_dir} REQUIRED)
  execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${dir}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (${status}):\n${out}")
  endif()
  file(GLOB debs ${dir}/*.deb)
  list(LENGTH debs n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${dir}, found ${n}:\n${out}")
  endif()
  set(${var} ${debs} PARENT_SCOPE)
endfunction()

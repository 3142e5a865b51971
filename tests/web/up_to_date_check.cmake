# The browser build is up to date once built: building it again runs no rule. A rule whose
# output is older than what it is made from (a tool that stamps its output with its input's
# time cut to whole seconds, say) runs again on every build.
#   cmake -DWEB_BUILD=build-web -P up_to_date_check.cmake
if(NOT EXISTS ${WEB_BUILD}/site/index.html)
  message(FATAL_ERROR "${WEB_BUILD} holds no built site: scripts/web build makes it")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WEB_BUILD} OUTPUT_VARIABLE out
                ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${WEB_BUILD} again failed (${status}):\n${out}")
endif()
# What make (or ninja) says when it runs nothing: one line per target, or none.
string(REGEX REPLACE "\\[ *[0-9]+%\\] Built target [^\n]*\n" "" ran "${out}")
string(REGEX REPLACE "ninja: no work to do\\.\n" "" ran "${ran}")
if(NOT ran STREQUAL "")
  message(FATAL_ERROR "a second build of ${WEB_BUILD} ran rules again:\n${ran}")
endif()

# Debian's package checker on the package cpack makes: lintian -I --pedantic must find nothing
# at all. Its note that it runs as root is about the check, not the package, and is let pass.
include(${CMAKE_CURRENT_LIST_DIR}/make_deb.cmake)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/deps test installs it)")
endif()
water_make_deb(${WORK_DIR} deb)
execute_process(COMMAND ${LINTIAN} -I --pedantic ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "running with root privileges is not recommended!" "" findings "${out}")
string(STRIP "${findings}" findings)
if(NOT status EQUAL 0 OR findings)
  message(FATAL_ERROR "lintian -I --pedantic ${deb} (status ${status}):\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

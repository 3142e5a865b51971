# Run by the install (rules in cmake/packaging.cmake): writes WATER_TEMPLATE with the paths of
# this install's prefix as WATER_NAME, in a folder under WATER_OUTPUT of its own for each
# prefix and DESTDIR (installs may run side by side), and installs it into WATER_DESTINATION.

# A path as one argument of a menu entry's Exec line: quoted where it needs to be, with the
# quoting's own escapes and then the desktop file's (its backslashes doubled, % as %%).
function(exec_argument var path)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${var} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${var} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# A path in troff: backslashes and minus signs escaped (a plain - may show as a hyphen), and a
# break point after each slash, so that a path under a long prefix can break across lines.
function(troff_path var path)
  string(REPLACE "\\" "\\e" path "${path}")
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "/" "/\\:" path "${path}")
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

exec_argument(WATER_BINARY_ARGUMENT "${WATER_BINARY}")
exec_argument(WATER_TEXTURE_ARGUMENT "${WATER_TEXTURE}")
troff_path(WATER_TEXTURE_TROFF "${WATER_TEXTURE}")
string(MD5 install "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
configure_file("${WATER_TEMPLATE}" "${WATER_OUTPUT}/${install}/${WATER_NAME}" @ONLY)
file(INSTALL DESTINATION "${WATER_DESTINATION}" TYPE FILE FILES "${WATER_OUTPUT}/${install}/${WATER_NAME}")

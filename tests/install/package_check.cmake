# The Debian package: cpack -G DEB from the build's configuration into WORK_DIR, then its
# file list must hold the program, the texture, the manual page, the menu entry and icons, the
# AppStream data and the documentation, and the files that name paths must name /usr's.
include(${CMAKE_CURRENT_LIST_DIR}/make_deb.cmake)
water_make_deb(${WORK_DIR} deb)
execute_process(COMMAND dpkg-deb -c ${deb} RESULT_VARIABLE status OUTPUT_VARIABLE list)
execute_process(COMMAND dpkg-deb -f ${deb} Package Depends Section OUTPUT_VARIABLE fields)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${deb} failed")
endif()
set(id org\\.example\\.water)
foreach(want
    "-rwxr-xr-x [^\n]* \\./usr/bin/water"
    "-rw-r--r-- [^\n]* \\./usr/share/water/pool\\.rgb"
    "-rw-r--r-- [^\n]* \\./usr/share/man/man6/water\\.6\\.gz"
    "-rw-r--r-- [^\n]* \\./usr/share/doc/water/copyright"
    "-rw-r--r-- [^\n]* \\./usr/share/doc/water/changelog\\.gz"
    "-rw-r--r-- [^\n]* \\./usr/share/applications/${id}\\.desktop"
    "-rw-r--r-- [^\n]* \\./usr/share/metainfo/${id}\\.metainfo\\.xml"
    "-rw-r--r-- [^\n]* \\./usr/share/icons/hicolor/16x16/apps/${id}\\.png"
    "-rw-r--r-- [^\n]* \\./usr/share/icons/hicolor/48x48/apps/${id}\\.png"
    "-rw-r--r-- [^\n]* \\./usr/share/icons/hicolor/256x256/apps/${id}\\.png")
  if(NOT "\n${list}" MATCHES "\n${want}\n")
    message(FATAL_ERROR "${deb} lacks ${want}; it holds:\n${list}")
  endif()
endforeach()
# The Depends come from dpkg-shlibdeps: the libraries the program links, the picture
# decoders' among them.
if(NOT fields MATCHES "Package: water" OR NOT fields MATCHES "glut" OR NOT fields MATCHES "libpng16-16"
   OR NOT fields MATCHES "libjpeg62-turbo" OR NOT fields MATCHES "Section: graphics")
  message(FATAL_ERROR "unexpected control fields:\n${fields}")
endif()

execute_process(COMMAND dpkg-deb -x ${deb} ${WORK_DIR}/root RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
endif()
file(STRINGS ${WORK_DIR}/root/usr/share/applications/org.example.water.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\\${2:-\\\\$1}\\\\\"\" /usr/bin/water /usr/share/water/pool.rgb %f")
  message(FATAL_ERROR "the package's menu entry says ${exec}, not the program and texture under /usr")
endif()
execute_process(COMMAND gzip -dc ${WORK_DIR}/root/usr/share/man/man6/water.6.gz OUTPUT_VARIABLE page)
string(REPLACE "\\:" "" page "${page}")
if(NOT page MATCHES "\n\\.I \"/usr/share/water/pool\\.rgb\"\n" OR page MATCHES "/usr/local|@WATER_")
  message(FATAL_ERROR "the package's manual page names another texture than /usr/share/water/pool.rgb")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# Installing and packaging: the program goes to bin (src/CMakeLists.txt); here the bundled
# texture, the manual page, the menu entry and its icons, the AppStream data, the copyright and
# changelog, and the Debian package CPack makes of them all, the same bytes from every build of
# one commit.
set(WATER_APP_ID org.example.water)
set(WATER_HOMEPAGE "https://example.org/water" CACHE STRING
    "Where the repository is published: the AppStream home page; the screenshots are its docs/")
set(WATER_CONTACT "The water developers <water@example.org>")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

include(${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
function(water_date var format)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${WATER_SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${var} "${date}" PARENT_SCOPE)
endfunction()
water_date(WATER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
water_date(WATER_RELEASE_DATE "%Y-%m-%d")

# The copyright holder and the license text come from LICENSE, in the copyright file's layout:
# one space before each line, " ." for an empty one.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license)
set(WATER_LICENSE_TEXT "")
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(WATER_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(DEFINED WATER_COPYRIGHT)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND WATER_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n|\n$" "" WATER_LICENSE_TEXT "${WATER_LICENSE_TEXT}")
if(NOT WATER_COPYRIGHT)
  message(FATAL_ERROR "${PROJECT_SOURCE_DIR}/LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()

# The templates' first line says what they are, in a syntax the file itself has no room for.
function(water_configure template output)
  file(READ ${template} text)
  string(REGEX REPLACE "^#[^\n]*\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()
water_configure(${packaging}/copyright.in ${generated}/copyright)
water_configure(${packaging}/changelog.in ${generated}/changelog)
configure_file(${packaging}/water.metainfo.xml.in ${generated}/${WATER_APP_ID}.metainfo.xml @ONLY)

# The manual page takes its keys, images and messages from the README at build time; the
# changelog is compressed as Debian's are, without a name or time in the gzip header.
find_program(WATER_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${generated}/water.6.in
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DTEMPLATE=${packaging}/water.6.in
          -DOUTPUT=${generated}/water.6.in -DVERSION=${PROJECT_VERSION} -DDATE=${WATER_RELEASE_DATE}
          -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${packaging}/water.6.in ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Manual page from README.md")
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${WATER_GZIP} -9nc ${generated}/changelog > ${generated}/changelog.gz
  DEPENDS ${generated}/changelog)
add_custom_target(water_docs ALL DEPENDS ${generated}/water.6.in ${generated}/changelog.gz)
# Built with the program, so that the install works after any build of it (scripts/run builds
# only the program).
add_dependencies(water water_docs)

install(FILES ${PROJECT_SOURCE_DIR}/data/pool.rgb DESTINATION ${CMAKE_INSTALL_DATADIR}/water)
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${generated}/${WATER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB icons RELATIVE ${packaging}/icons ${packaging}/icons/*.png)
foreach(icon IN LISTS icons)
  get_filename_component(size ${icon} NAME_WE)
  install(FILES ${packaging}/icons/${icon} RENAME ${WATER_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# The menu entry and the manual page name the installed program and texture, so they are
# written at install time, when the prefix is known: cmake --install --prefix P writes P's
# paths, the package /usr's.
function(water_install_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
water_install_path(bin_dir ${CMAKE_INSTALL_BINDIR})
water_install_path(data_dir ${CMAKE_INSTALL_DATADIR})
water_install_path(man_dir ${CMAKE_INSTALL_MANDIR})
function(water_install_with_paths template name destination)
  install(CODE "
    set(WATER_APP_ID ${WATER_APP_ID})
    set(WATER_BINARY \"${bin_dir}/water\")
    set(WATER_TEXTURE \"${data_dir}/water/pool.rgb\")
    set(WATER_TEMPLATE \"${template}\")
    set(WATER_OUTPUT \"${generated}/installed\")
    set(WATER_NAME ${name})
    set(WATER_DESTINATION \"${destination}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_with_paths.cmake\")")
endfunction()
water_install_with_paths(${packaging}/water.desktop.in ${WATER_APP_ID}.desktop ${data_dir}/applications)
water_install_with_paths(${generated}/water.6.in water.6 ${man_dir}/man6)

set(CPACK_PACKAGE_NAME water)
set(CPACK_PACKAGE_VENDOR "The water developers")
set(CPACK_PACKAGE_CONTACT "${WATER_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time ripples on a textured height field (OpenGL demo)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Mesa's drivers draw the window where no vendor driver is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgl1-mesa-dri)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ripples on a square patch of water, drawn with OpenGL, GLU and GLUT as a\n\
height-shaded surface whose texture looks refracted by the waves. Keys drop\n\
disturbances, rotate the view and toggle fog, texture and a help panel.\n\
Run: water photo.jpg (any PNG, JPEG or SGI image), or water\n\
/usr/share/water/pool.rgb for the bundled pool tiles.")
# A cross build's package is for its target: Debian's name for the target's architecture (from
# the multiarch triplet CMake finds in the compiler, aarch64-linux-gnu for arm64), and
# dpkg-shlibdeps reads the target's libraries in the sysroot, whose symbols and shlibs files
# scripts/arm64 gathers in the sysroot's DEBIAN/ (where dpkg-shlibdeps looks for those of a
# library that no installed package owns). It needs DEB_HOST_ARCH to pick the target's objdump.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture has no Debian architecture for '${CMAKE_LIBRARY_ARCHITECTURE}' (scripts/deps arm64 installs dpkg-dev)")
  endif()
  set(CPACK_WATER_DEB_HOST_ARCH ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}
      ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
# dpkg-shlibdeps reads the libraries the binary links; without it, name them by hand.
find_program(WATER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WATER_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "freeglut3 | libglut3.12, libglu1-mesa, libgl1, libpng16-16, libjpeg62-turbo, libc6, libstdc++6")
endif()
# The same bytes from every build: fixed modes, and the staged tree finished as Debian's tools
# finish theirs (cmake/package_staging.cmake, cmake/package_modes.cmake), with SOURCE_DATE_EPOCH
# for every time stamp.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_WATER_SOURCE_DATE_EPOCH ${WATER_SOURCE_DATE_EPOCH})
set(CPACK_WATER_GZIP ${WATER_GZIP})
set(CPACK_WATER_STRIP ${CMAKE_STRIP})
include(CPack)

# Installing and packaging: the program goes to bin (src/CMakeLists.txt), the bundled
# texture to share/water, and CPack makes a Debian package of the two.
install(FILES ${PROJECT_SOURCE_DIR}/data/pool.rgb DESTINATION ${CMAKE_INSTALL_DATADIR}/water)

set(CPACK_PACKAGE_NAME water)
set(CPACK_PACKAGE_VENDOR "The water developers")
set(CPACK_PACKAGE_CONTACT "The water developers <water@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time ripples on a textured height field (OpenGL demo)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Mesa's drivers draw the window where no vendor driver is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgl1-mesa-dri)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ripples on a square patch of water, drawn with OpenGL, GLU and GLUT as a\n\
height-shaded surface whose texture looks refracted by the waves. Keys drop\n\
disturbances, rotate the view and toggle fog, texture and a help panel.\n\
Run: water /usr/share/water/pool.rgb (or any SGI image).")
# dpkg-shlibdeps reads the libraries the binary links; without it, name them by hand.
find_program(WATER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WATER_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "freeglut3 | libglut3.12, libglu1-mesa, libgl1, libc6, libstdc++6")
endif()
include(CPack)

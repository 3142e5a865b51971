# Windows: GLUT is freeglut's static library, which scripts/windows builds from Debian's source
# package and names with FreeGLUT_DIR. freeglut's own CMake package carries what linking it
# statically needs (FREEGLUT_STATIC, winmm, gdi32); this module gives it the name the sources
# link, GLUT::GLUT, in place of CMake's FindGLUT, which knows neither.
find_package(FreeGLUT CONFIG QUIET)
if(TARGET FreeGLUT::freeglut_static AND NOT TARGET GLUT::GLUT)
  add_library(GLUT::GLUT INTERFACE IMPORTED)
  target_link_libraries(GLUT::GLUT INTERFACE FreeGLUT::freeglut_static)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GLUT
  REQUIRED_VARS FreeGLUT_DIR
  VERSION_VAR FreeGLUT_VERSION
  REASON_FAILURE_MESSAGE "freeglut's static library for Windows: scripts/windows builds it")

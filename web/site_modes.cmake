# The site's modes, whatever the umask and the tools that wrote it: every file 0644 and every
# folder 0755 (the site's own too), so that a static host serving a copy as another user reads
# it all, and nothing in it is a program.
#   cmake -DSITE=build-web/site -P site_modes.cmake
if(NOT IS_DIRECTORY "${SITE}")
  message(FATAL_ERROR "site_modes.cmake: ${SITE} is not a folder")
endif()
file(CHMOD_RECURSE "${SITE}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)

# WATER_SOURCE_DATE_EPOCH: the time every date the build writes is, SOURCE_DATE_EPOCH's, by
# default the last commit's time; a commit configures again, so that the default follows it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(WATER_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE status
                    OUTPUT_VARIABLE WATER_SOURCE_DATE_EPOCH ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_dir AND EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
  if(NOT GIT_FOUND OR NOT status EQUAL 0)
    # Not a git checkout (a source tarball): the time of its top CMakeLists.txt.
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt WATER_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT WATER_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${WATER_SOURCE_DATE_EPOCH}\", not a count of seconds")
endif()

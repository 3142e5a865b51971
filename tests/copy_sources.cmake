# For the checks that build the sources somewhere else (the reproducibility of the package and
# of the Windows zip): the sources as they are now, the files git tracks or would track,
# copied into another folder.
# water_copy_sources(SOURCE_DIR DESTINATION)
function(water_copy_sources source destination)
  execute_process(COMMAND git ls-files --cached --others --exclude-standard WORKING_DIRECTORY ${source}
                  RESULT_VARIABLE status OUTPUT_VARIABLE files ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files in ${source} failed, so the sources are not known: ${err}")
  endif()
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
  foreach(file IN LISTS files)
    if(EXISTS ${source}/${file})
      get_filename_component(parent ${destination}/${file} DIRECTORY)
      file(COPY ${source}/${file} DESTINATION ${parent})
    endif()
  endforeach()
endfunction()

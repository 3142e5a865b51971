# The bundled texture is its generator's output, byte for byte, and ImageMagick decodes it
# to exactly the pixels the generator meant; the icons made from it are their generator's too.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND /usr/bin/python3 ${SOURCE_DIR}/tools/make_pool_texture.py
                        -o ${WORK_DIR}/pool.rgb --ppm ${WORK_DIR}/pool.ppm
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/make_pool_texture.py failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/pool.rgb
                        ${SOURCE_DIR}/data/pool.rgb RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "data/pool.rgb is not what tools/make_pool_texture.py makes; remake it")
endif()
execute_process(COMMAND /usr/bin/convert ${SOURCE_DIR}/data/pool.rgb -depth 8 ppm:${WORK_DIR}/im.ppm
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ImageMagick cannot read data/pool.rgb: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/im.ppm ${WORK_DIR}/pool.ppm
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "ImageMagick decodes data/pool.rgb to other pixels than the generator's")
endif()
execute_process(COMMAND /usr/bin/python3 ${SOURCE_DIR}/tools/make_icons.py
                        --texture ${SOURCE_DIR}/data/pool.rgb -o ${WORK_DIR}/icons
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/make_icons.py failed: ${err}")
endif()
file(GLOB made RELATIVE ${WORK_DIR}/icons ${WORK_DIR}/icons/*)
file(GLOB kept RELATIVE ${SOURCE_DIR}/packaging/icons ${SOURCE_DIR}/packaging/icons/*)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "packaging/icons holds ${kept}; tools/make_icons.py makes ${made}")
endif()
foreach(icon IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/icons/${icon}
                          ${SOURCE_DIR}/packaging/icons/${icon} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "packaging/icons/${icon} is not what tools/make_icons.py makes; remake them")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

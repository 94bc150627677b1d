# Each of sumprobe's layers includes only the layers beneath it: core
# computes, input reads, output renders, the library (api) is the one door
# to core and input, and the program (app) calls the library and renders
# with output, as the Python module does.
#   cmake -DSOURCE_DIR=... -P layers.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_common common)
set(allowed_core common core arith)
set(allowed_input common input core)
set(allowed_output common output core input)
set(allowed_api common api core input)
set(allowed_app common app api output)
set(allowed_python common python api output)

set(faults "")
foreach(layer IN ITEMS common core input output api app python)
    file(GLOB sources ${SOURCE_DIR}/src/probe/${layer}/*.h ${SOURCE_DIR}/src/probe/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^\"/]*)/?.*\"$" "\\1" included "${line}")
            if(NOT included IN_LIST allowed_${layer})
                string(APPEND faults "${source}: ${line}: ${layer} may include only ${allowed_${layer}}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "${faults}")
endif()

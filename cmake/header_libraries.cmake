# Header-only libraries from Debian's -dev packages. Cross builds must not
# search the host's /usr/include as a whole, so each is reached through a
# directory of the build tree that holds only its headers. Its copyright
# file goes into every package beside ours: the path is left in VARIABLE.
#   sumorder_header_library(TARGET HEADER PACKAGE VARIABLE)
function(sumorder_header_library target header package variable)
    cmake_path(GET header PARENT_PATH top)
    string(MAKE_C_IDENTIFIER ${top} id)
    string(TOUPPER ${id} id)
    find_path(SUMORDER_${id}_DIR ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(NOT SUMORDER_${id}_DIR)
        message(FATAL_ERROR "${header} not found (Debian ${package})")
    endif()
    set(include_dir ${PROJECT_BINARY_DIR}/${target}-include)
    file(MAKE_DIRECTORY ${include_dir})
    file(CREATE_LINK ${SUMORDER_${id}_DIR}/${top} ${include_dir}/${top} SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${include_dir})
    find_file(${variable} copyright PATHS /usr/share/doc/${package}
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endfunction()

sumorder_header_library(sumorder_json nlohmann/json.hpp nlohmann-json3-dev
    SUMORDER_NLOHMANN_JSON_COPYRIGHT)
sumorder_header_library(sumorder_fast_float fast_float/fast_float.h libfast-float-dev
    SUMORDER_FAST_FLOAT_COPYRIGHT)

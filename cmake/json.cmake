# nlohmann-json, header only, from Debian's nlohmann-json3-dev. Cross builds
# must not search the host's /usr/include as a whole, so the headers are
# reached through a directory that holds only them: sumorder_json.
find_path(SUMORDER_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT SUMORDER_NLOHMANN_JSON_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found (Debian nlohmann-json3-dev)")
endif()
set(json_include ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${SUMORDER_NLOHMANN_JSON_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(sumorder_json INTERFACE)
target_include_directories(sumorder_json SYSTEM INTERFACE ${json_include})
# Its licence goes into every package beside ours.
find_file(SUMORDER_NLOHMANN_JSON_COPYRIGHT copyright
    PATHS /usr/share/doc/nlohmann-json3-dev NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# sumorder-<version>-<platform>.zip (Windows) or .tar.gz (Linux): the
# executable in bin/ and the README.
set(SUMORDER_PACKAGE_PLATFORM "" CACHE STRING "Platform part of the package name, e.g. linux-x64")
if(NOT SUMORDER_PACKAGE_PLATFORM)
    return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_PACKAGE_NAME sumorder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME sumorder-${PROJECT_VERSION}-${SUMORDER_PACKAGE_PLATFORM})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
include(CPack)

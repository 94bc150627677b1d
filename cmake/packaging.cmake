# What `cmake --install` puts where, and the packages CPack makes of it:
# sumorder-<version>-<platform>.zip on Windows; on Linux a .tar.gz and a
# Debian package, sumorder_<version>_<arch>.deb. Every package carries the
# licence.
include(GNUInstallDirs)

# windows-x86, linux-x64 and so on, from the target unless a preset says.
set(SUMORDER_PACKAGE_PLATFORM "" CACHE STRING "Platform part of the package name, e.g. linux-x64")
set(package_platform ${SUMORDER_PACKAGE_PLATFORM})
if(NOT package_platform)
    if(WIN32)
        set(package_platform windows)
    else()
        string(TOLOWER ${CMAKE_SYSTEM_NAME} package_platform)
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        string(APPEND package_platform -x64)
    else()
        string(APPEND package_platform -x86)
    endif()
endif()
set(SUMORDER_PACKAGE_NAME sumorder-${PROJECT_VERSION}-${package_platform})

# Read by the install rules below: directories they create are 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS sumorder sumprobe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The release history, kept in doc/changelog: its newest entry names this
# version, and its date is the manual pages' date.
file(STRINGS doc/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^sumorder \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "doc/changelog: the newest entry is not version ${PROJECT_VERSION}: ${changelog_top}")
endif()
file(STRINGS doc/changelog changelog_dates REGEX "^ -- .*  [A-Z][a-z][a-z], ")
list(GET changelog_dates 0 release_date)
if(NOT release_date MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "doc/changelog: no date in ${release_date}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(SUMORDER_RELEASE_DATE ${year}-${month}-${day})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/changelog)

if(WIN32)
    # Our licence, then the licences of nlohmann-json and fast_float, which
    # sumprobe is built with.
    set(licence_file ${PROJECT_BINARY_DIR}/doc/LICENSE)
    file(READ LICENSE licence_text)
    if(SUMORDER_NLOHMANN_JSON_COPYRIGHT)
        file(READ ${SUMORDER_NLOHMANN_JSON_COPYRIGHT} json_licence)
        string(APPEND licence_text "\nsumprobe is built with nlohmann-json (JSON for Modern C++), \
whose copyright and licence follow.\n\n${json_licence}")
    endif()
    if(SUMORDER_FAST_FLOAT_COPYRIGHT)
        file(READ ${SUMORDER_FAST_FLOAT_COPYRIGHT} fast_float_licence)
        string(APPEND licence_text "\nsumprobe is built with fast_float, used under the MIT \
licence (Expat) of the two it offers; its copyright and licences follow.\n\n${fast_float_licence}")
    endif()
    # The MinGW-w64 runtime, winpthreads included, is linked into the
    # programs; its notices go with them. (GCC's runtime libraries are under
    # the GCC Runtime Library Exception, which asks for nothing here.)
    find_file(SUMORDER_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/mingw-w64-common
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT SUMORDER_MINGW_COPYRIGHT)
        message(FATAL_ERROR "the MinGW-w64 runtime's copyright file was not found (Debian mingw-w64-common)")
    endif()
    file(READ ${SUMORDER_MINGW_COPYRIGHT} mingw_licence)
    string(APPEND licence_text "\nThe programs are linked with the MinGW-w64 runtime, \
whose copyright and licences follow.\n\n${mingw_licence}")
    file(WRITE ${licence_file} "${licence_text}")
    install(FILES README.md ${licence_file} doc/sumprobe.schema.json DESTINATION .)
    # The manual pages as text, for a system without man: beside the
    # programs' folder, where --help says they are.
    set(doc_dir ${PROJECT_BINARY_DIR}/doc)
    set(manuals "")
    foreach(page IN ITEMS sumorder sumprobe)
        configure_file(doc/${page}.1.in ${doc_dir}/${page}.1 @ONLY)
        add_custom_command(OUTPUT ${doc_dir}/${page}.txt
            COMMAND ${CMAKE_COMMAND} -DSOURCE=${doc_dir}/${page}.1 -DOUTPUT=${doc_dir}/${page}.txt
                -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
            DEPENDS ${doc_dir}/${page}.1 cmake/manual_text.cmake
            COMMENT "Writing the manual page ${page}(1) as text")
        list(APPEND manuals ${doc_dir}/${page}.txt)
    endforeach()
    add_custom_target(sumorder_docs ALL DEPENDS ${manuals})
    install(FILES ${manuals} DESTINATION .)
else()
    # The manual pages and the changelog, checked and gzipped at build time.
    set(doc_dir ${PROJECT_BINARY_DIR}/doc)
    foreach(page IN ITEMS sumorder sumprobe)
        configure_file(doc/${page}.1.in ${doc_dir}/${page}.1 @ONLY)
        add_custom_command(OUTPUT ${doc_dir}/${page}.1.gz
            COMMAND ${CMAKE_COMMAND} -DSOURCE=${doc_dir}/${page}.1
                -DOUTPUT=${doc_dir}/${page}.1.gz -DMAN_PAGE=ON -P ${PROJECT_SOURCE_DIR}/cmake/gzip_doc.cmake
            DEPENDS ${doc_dir}/${page}.1 cmake/gzip_doc.cmake
            COMMENT "Checking and compressing the manual page ${page}(1)")
    endforeach()
    add_custom_command(OUTPUT ${doc_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/doc/changelog
            -DOUTPUT=${doc_dir}/changelog.gz -P ${PROJECT_SOURCE_DIR}/cmake/gzip_doc.cmake
        DEPENDS doc/changelog cmake/gzip_doc.cmake)
    set(docs ${doc_dir}/sumorder.1.gz ${doc_dir}/sumprobe.1.gz ${doc_dir}/changelog.gz)
    # The shells' completions, as the program writes them: on a cross build,
    # where the program's emulator is here. Each goes where its shell looks
    # for the completions that packages install.
    if(NOT CMAKE_CROSSCOMPILING OR EXISTS "${CMAKE_CROSSCOMPILING_EMULATOR}")
        set(shells bash zsh fish)
        set(completion_files sumprobe.bash _sumprobe sumprobe.fish)
        set(installed_names sumprobe _sumprobe sumprobe.fish)
        set(completion_dirs bash-completion/completions zsh/vendor-completions
            fish/vendor_completions.d)
        foreach(shell file name dir IN ZIP_LISTS shells completion_files installed_names
                completion_dirs)
            add_custom_command(OUTPUT ${doc_dir}/${file}
                COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sumprobe>
                    "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DSHELL=${shell}
                    -DOUTPUT=${doc_dir}/${file} -P ${PROJECT_SOURCE_DIR}/cmake/completion.cmake
                DEPENDS sumprobe cmake/completion.cmake
                COMMENT "Writing ${shell}'s completion of sumprobe")
            list(APPEND docs ${doc_dir}/${file})
            install(FILES ${doc_dir}/${file}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/${dir} RENAME ${name})
        endforeach()
    endif()
    add_custom_target(sumorder_docs ALL DEPENDS ${docs})

    install(FILES ${doc_dir}/sumorder.1.gz ${doc_dir}/sumprobe.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # The copyright file in Debian's machine-readable format.
    install(FILES README.md ${doc_dir}/changelog.gz doc/copyright doc/sumprobe.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME sumorder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "how addition order and arithmetic unit change a floating-point sum")
set(CPACK_PACKAGE_FILE_NAME ${SUMORDER_PACKAGE_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The sumorder developers <sumorder@users.noreply.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# The synopsis is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five binary64 values whose exact sum is 137 (1e20, 17, -10, 130, -1e20) are
added in six orders, each twice: with the running sum in the x87 unit and in
an SSE2 register. The program prints the twelve sums and the exact one, then
waits for one key at the terminal.
.
Its companion sumprobe takes your own values and shows what each order,
arithmetic unit and summation method makes of them, against their exact sum.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The Python module, where it is built, apart from the programs' archive
# and package: by hand with `cmake --install build --component python`,
# and as the Debian package python3-sumprobe.
if(TARGET sumprobe_python)
    # Debian's Python reads packages' modules from /usr/lib/python3 and
    # the others' from /usr/local/lib/python3.X.
    set(python_dir ${SUMPROBE_PYTHON_SITEARCH})
    if(python_dir MATCHES "dist-packages$")
        set(python_dir ${CMAKE_INSTALL_PREFIX}/lib/python${SUMPROBE_PYTHON_VERSION}/dist-packages)
    endif()
    set(SUMPROBE_PYTHON_DIR ${python_dir} CACHE PATH
        "Where --component python installs the module: by default where that Python imports from")
    set(python_files src/probe/python/sumprobe/__init__.py src/probe/python/sumprobe/dask.py)
    install(TARGETS sumprobe_python LIBRARY DESTINATION ${SUMPROBE_PYTHON_DIR}/sumprobe
        COMPONENT python EXCLUDE_FROM_ALL)
    install(FILES ${python_files} DESTINATION ${SUMPROBE_PYTHON_DIR}/sumprobe
        COMPONENT python EXCLUDE_FROM_ALL)

    if(NOT WIN32)
        set(package_dir lib/python3/dist-packages/sumprobe)
        install(TARGETS sumprobe_python LIBRARY DESTINATION ${package_dir}
            COMPONENT debian_python EXCLUDE_FROM_ALL)
        install(FILES ${python_files} DESTINATION ${package_dir}
            COMPONENT debian_python EXCLUDE_FROM_ALL)
        # Our copyright file with pybind11's, whose headers the module is
        # built from: its stanza and its licence, from Debian's own file.
        find_file(SUMPROBE_PYBIND11_COPYRIGHT copyright PATHS /usr/share/doc/pybind11-dev
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        if(NOT SUMPROBE_PYBIND11_COPYRIGHT)
            message(FATAL_ERROR "pybind11's copyright file was not found (Debian pybind11-dev)")
        endif()
        file(READ doc/copyright copyright)
        file(READ ${SUMPROBE_PYBIND11_COPYRIGHT} pybind11_copyright)
        string(FIND "${pybind11_copyright}" "\nLicense: BSD-3-Clause+CLA\n " licence_at REVERSE)
        string(SUBSTRING "${pybind11_copyright}" ${licence_at} -1 pybind11_licence)
        string(REPLACE "\nLicense: Expat\n " "
Files: pybind11/*
Copyright: 2016-2019 Wenzel Jakob <wenzel.jakob@epfl.ch>
License: BSD-3-Clause+CLA
Comment: The Python module, python3-sumprobe, is built with pybind11's headers.

License: Expat
 " copyright "${copyright}")
        file(WRITE ${doc_dir}/python3-sumprobe/copyright "${copyright}${pybind11_licence}")
        install(FILES ${doc_dir}/python3-sumprobe/copyright ${doc_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-sumprobe
            COMPONENT debian_python EXCLUDE_FROM_ALL)

        set(CPACK_DEB_COMPONENT_INSTALL ON)
        set(CPACK_COMPONENTS_ALL Unspecified debian_python)
        set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME sumorder)
        set(CPACK_DEBIAN_DEBIAN_PYTHON_PACKAGE_NAME python3-sumprobe)
        set(CPACK_DEBIAN_DEBIAN_PYTHON_PACKAGE_SECTION python)
        # The module is built for one Python: its ABI, and NumPy at run time.
        string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" python_version ${SUMPROBE_PYTHON_VERSION})
        math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
        set(CPACK_DEBIAN_DEBIAN_PYTHON_PACKAGE_DEPENDS
            "python3 (>= ${SUMPROBE_PYTHON_VERSION}~), python3 (<< ${CMAKE_MATCH_1}.${next_minor}), python3-numpy")
        set(CPACK_DEBIAN_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-matplotlib, python3-pandas")
        set(CPACK_DEBIAN_DEBIAN_PYTHON_DESCRIPTION "exact sums and summation probes for NumPy arrays
The Python module sumprobe gives the correctly rounded sum of a NumPy array
of any shape and strides, read where it lies, and what each order of
additions, arithmetic unit and summation method makes of its values: the
report, the configurations that give a value, traces and their errors.
.
sumprobe.dask gives the exact sum of a Dask array, the same for every
chunking and number of workers.")
        # The programs' archive keeps the programs alone. CPackDeb puts the
        # one summary before every package's description: each package's
        # first line is its own.
        set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_per_generator.cmake)
        file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_COMPONENTS_ALL Unspecified)
elseif(CPACK_GENERATOR STREQUAL "DEB")
    string(PREPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
]])
    endif()
endif()
# Depends: from the libraries the programs name, by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

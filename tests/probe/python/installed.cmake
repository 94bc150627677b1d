# The module as `cmake --install --component python` puts it, imported from
# there alone by the Python it was built for.
#   cmake -DBUILD_DIR=... -DPYTHON=... -DSCRATCH=... -P installed.cmake
file(REMOVE_RECURSE ${SCRATCH})
set(ENV{DESTDIR} ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE found ${SCRATCH}/__init__.py)
if(NOT found)
    message(FATAL_ERROR "nothing installed under ${SCRATCH}")
endif()
get_filename_component(package ${found} DIRECTORY)
get_filename_component(site ${package} DIRECTORY)
set(ENV{PYTHONPATH} ${site})
execute_process(COMMAND ${PYTHON} -I -c "import sys; sys.path.insert(0, '${site}')
import sumprobe, numpy as np
assert sumprobe.__file__.startswith('${site}'), sumprobe.__file__
print(sumprobe.fsum(np.array([1e20, 17, -10, 130, -1e20])))"
    OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
if(NOT out STREQUAL "137.0\n")
    message(FATAL_ERROR "the installed module gave '${out}', not 137.0")
endif()

# Writes a shell's completion of sumprobe as the program itself writes it.
#   cmake -DPROGRAM=... [-DRUNNER=...] -DSHELL=bash|zsh|fish -DOUTPUT=... -P completion.cmake
execute_process(COMMAND ${RUNNER} ${PROGRAM} --completion ${SHELL}
    OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "sumprobe --completion ${SHELL}: ${status}")
endif()

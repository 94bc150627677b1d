# Writes a documentation file gzipped the way Debian wants it (-9n: no name
# or time inside), after checking a man page for groff warnings.
#   cmake -DSOURCE=FILE -DOUTPUT=FILE.gz [-DMAN_PAGE=ON] -P gzip_doc.cmake
if(MAN_PAGE)
    # Formatted for a terminal, as man shows it: a table too wide for 80
    # columns warns only then.
    execute_process(COMMAND groff -t -man -Tutf8 -ww ${SOURCE}
        OUTPUT_QUIET RESULT_VARIABLE result ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR warnings)
        message(FATAL_ERROR "${SOURCE}: groff warns:\n${warnings}")
    endif()
endif()
execute_process(COMMAND gzip -9 -n -c ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${SOURCE} failed")
endif()

# Writes a manual page as plain text with Windows line ends, for the zip:
# no bold or underline by overstriking, which a text editor would show.
#   cmake -DSOURCE=page.1 -DOUTPUT=page.txt -P manual_text.cmake
execute_process(COMMAND groff -t -man -Tutf8 -ww -P-cbou ${SOURCE}
    OUTPUT_VARIABLE text RESULT_VARIABLE result ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR warnings)
    message(FATAL_ERROR "${SOURCE}: groff warns:\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")

# cmake -DMANDOC=... -DPAGE=przelicz.1 -DOUT=PRZELICZ.TXT -P manual_as_text.cmake
# The manual page as plain text for Windows: rendered by mandoc, the overstrikes of bold
# and underlined letters taken out, lines ended with CR LF.
execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${PAGE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

# Writes the manual page of trelvik-cli from its --help and --version, with
# the sections of INCLUDE added:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DOUTPUT=... -P manpage.cmake
execute_process(
  COMMAND "${HELP2MAN}" --no-info --include "${INCLUDE}" "${PROGRAM}"
  OUTPUT_VARIABLE page
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM} (status ${status})")
endif()
# The help names the building machine's core count as the default of --jobs;
# the page is for every machine.
string(REGEX REPLACE ", here [0-9]+\\)" ")" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

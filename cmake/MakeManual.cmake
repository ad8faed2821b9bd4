# Makes the manual's PDF from its groff source: cmake -DSOURCE=... -DOUTPUT=...
# -DGROFF=... -P MakeManual.cmake. A warning of groff fails the build, so that
# the manual never ships with markup shown as text.
execute_process(
  COMMAND ${GROFF} -ms -Tpdf -K utf8 -wall ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff could not make ${OUTPUT}: ${result}\n${warnings}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})

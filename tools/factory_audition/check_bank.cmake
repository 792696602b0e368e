# The factory bank's release check through the built bundle:
#   cmake -DNODE=... -DSOURCE_DIR=... -DCHECK=<orvane_bank_check> -DBUNDLE=... -DWORK=...
#         [-DARGS=<options, ;-separated>] -P check_bank.cmake
# The page's own code expands every entry into a snapshot with its audition
# (bank_snapshots.mjs), then orvane_bank_check renders each audition and holds
# the bank to its rules (--check); its table is printed either way.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${NODE} ${SOURCE_DIR}/tools/factory_audition/bank_snapshots.mjs ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page's expansion of the bank failed (${status}):\n${out}${err}")
endif()
execute_process(COMMAND ${CHECK} ${BUNDLE} ${WORK} --check ${ARGS}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the factory bank fails its release check (status ${status})")
endif()

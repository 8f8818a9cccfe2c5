# velk-batch --csv on a generated log that crosses midnight: Python's csv module reads
# the CSV back, and its times are the events file's plus the run's start.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(log ${WORK}/run.txt)
execute_process(COMMAND ${LOGGEN} --events 3000 --quirks=date-rollover,pps-glitch --seed 7
                        -o ${log} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velk-loggen failed: ${rc}")
endif()
execute_process(COMMAND ${BATCH} ${log} --fix-time --events ${WORK}/events.txt
                        --csv ${WORK}/events.csv --json
                OUTPUT_FILE ${WORK}/report.json ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velk-batch --csv failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/events_csv_reads_back.py
                        ${WORK}/events.txt ${WORK}/events.csv ${WORK}/report.json
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the CSV does not read back (${rc}): ${out}${err}")
endif()

# velk-batch on a freshly generated log with faults: it must succeed, give the same
# result twice, and its counters must satisfy the report's running subtractions.
file(MAKE_DIRECTORY ${WORK})
set(log ${WORK}/generated.txt)
execute_process(COMMAND ${LOGGEN} --events 3000 --faults --lf --seed 11 -o ${log}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velk-loggen failed: ${rc}")
endif()

foreach(run 1 2)
  execute_process(COMMAND ${BATCH} ${log} --json --events ${WORK}/e${run}.txt
                          --lifetimes ${WORK}/l${run}.txt
                  OUTPUT_VARIABLE json${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "velk-batch failed: ${rc}")
  endif()
endforeach()
if(NOT json1 STREQUAL json2)
  message(FATAL_ERROR "two runs on the same log differ")
endif()
foreach(kind e l)
  file(SHA256 ${WORK}/${kind}1.txt a)
  file(SHA256 ${WORK}/${kind}2.txt b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the ${kind} files of two runs differ")
  endif()
endforeach()

function(counter name out)
  string(JSON value GET "${json1}" counters ${name})
  set(${out} ${value} PARENT_SCOPE)
endfunction()
foreach(name RecordsRead HeaderLines DataLines InvalidGPSStatus NoFPGAClock NoGPSUpdate
             ValidDataLines EventsTotal InvalidEvents ValidEvents TriggersTotal FallingOrphans
             FallingBefore RisingOrphans MultipleTriggers NormalTriggers)
  counter(${name} ${name})
endforeach()
math(EXPR lines "${HeaderLines} + ${DataLines}")
math(EXPR valid "${DataLines} - ${InvalidGPSStatus} - ${NoFPGAClock} - ${NoGPSUpdate}")
math(EXPR events "${EventsTotal} - ${InvalidEvents}")
math(EXPR normal "${TriggersTotal} - ${FallingOrphans} - ${FallingBefore} - ${RisingOrphans} - ${MultipleTriggers}")
if(NOT lines EQUAL RecordsRead OR NOT valid EQUAL ValidDataLines OR NOT events EQUAL ValidEvents
   OR NOT normal EQUAL NormalTriggers)
  message(FATAL_ERROR "running subtractions do not hold: ${json1}")
endif()
if(InvalidGPSStatus EQUAL 0 OR NoFPGAClock EQUAL 0 OR InvalidEvents EQUAL 0)
  message(FATAL_ERROR "the generated faults were not seen: ${json1}")
endif()

# One harness for RUNS runs from a fresh working corpus over its seeds, with a fixed seed so a
# finding shows again on the next run. cmake -DFUZZER= -DSEEDS= -DWORK= -DRUNS= -P RunFuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -timeout=10 -rss_limit_mb=2048
                        -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${rc}); the input that shows it is in ${WORK}")
endif()

# cmake -DVALIDATOR=<action-validator> -DWORKFLOW=<file> -DWORK=<scratch folder> -P CheckWorkflow.cmake:
# the workflow for hosted Windows runners passes the offline validator, and the same file with
# one key misspelt does not, so the validator is seen to check.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${VALIDATOR}")
    message(FATAL_ERROR "action-validator not found (${VALIDATOR}): scripts/setup installs it "
                        "from npm (@action-validator/cli)")
endif()
execute_process(COMMAND "${VALIDATOR}" "${WORKFLOW}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${WORKFLOW} is not a valid workflow (exit ${rc}):\n${out}")
endif()

file(READ "${WORKFLOW}" text)
string(FIND "${text}" "runs-on:" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${WORKFLOW} has no runs-on key to misspell")
endif()
string(REPLACE "runs-on:" "runs_on:" text "${text}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/misspelt.yml" "${text}")
execute_process(COMMAND "${VALIDATOR}" "${WORK}/misspelt.yml" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "runs_on")
    message(FATAL_ERROR "the validator took a workflow with runs_on for runs-on (exit ${rc}):\n${out}")
endif()
message(STATUS "${WORKFLOW} is valid; a misspelt key is refused")

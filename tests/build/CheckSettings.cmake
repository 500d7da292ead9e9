# cmake -DTOP=<checkout> -DWORK=<scratch folder> -P CheckSettings.cmake: runs the settings step of
# the build on a table of values and fails, naming each case, when a value it should refuse
# configures, when a refusal does not name the variable and its rule, or when an accepted value
# does not reach the generated header as given.
cmake_minimum_required(VERSION 3.25)

# Each case: variable|value|what the generated header says, or the refusal's words.
set(cases
    "VEXLOR_CONNECT_WAIT_MS|30000|#define VEXLOR_CONNECT_WAIT_MS 30000u"
    "VEXLOR_CONNECT_WAIT_MS|31000|#define VEXLOR_CONNECT_WAIT_MS 31000u"
    "VEXLOR_CONNECT_WAIT_MS|3600000|#define VEXLOR_CONNECT_WAIT_MS 3600000u"
    "VEXLOR_CONNECT_WAIT_MS|999|VEXLOR_CONNECT_WAIT_MS must be a whole number of milliseconds from 1000 to 3600000"
    "VEXLOR_CONNECT_WAIT_MS|3600001|VEXLOR_CONNECT_WAIT_MS must be a whole number of milliseconds from 1000 to 3600000"
    "VEXLOR_CONNECT_WAIT_MS|30 s|the value given is \"30 s\""
    "VEXLOR_CONNECT_WAIT_MS||the value given is \"\""
    "VEXLOR_CONNECT_WAIT_MS|99999999999999999999|from 1000 to 3600000"
    "VEXLOR_CLIENT_BUSY_WAIT_MS|0|#define VEXLOR_CLIENT_BUSY_WAIT_MS 0u"
    "VEXLOR_CLIENT_BUSY_WAIT_MS|0100|#define VEXLOR_CLIENT_BUSY_WAIT_MS 100u"
    "VEXLOR_CLIENT_BUSY_WAIT_MS|60001|VEXLOR_CLIENT_BUSY_WAIT_MS must be a whole number of milliseconds from 0 to 60000"
    "VEXLOR_CLIENT_BUSY_WAIT_MS|-1|the value given is \"-1\""
    "VEXLOR_SEND_BOUND_MS|100|#define VEXLOR_SEND_BOUND_MS 100u"
    "VEXLOR_SEND_BOUND_MS|99|VEXLOR_SEND_BOUND_MS must be a whole number of milliseconds from 100 to 60000"
    "VEXLOR_SEND_BOUND_MS|5e3|the value given is \"5e3\""
    "VEXLOR_PIPE_KEY_PHRASE|short|VEXLOR_PIPE_KEY_PHRASE must be exactly 20 printable ASCII characters"
    "VEXLOR_HANDSHAKE_GREETING|Hello, world|#define VEXLOR_HANDSHAKE_GREETING_BYTES 0x48, 0x65")

set(faults "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 var)
    list(LENGTH fields count)
    if(count EQUAL 3)
        list(GET fields 1 value)
        list(GET fields 2 expected)
    else()
        set(value "")
        list(GET fields 1 expected)
    endif()
    math(EXPR index "${index} + 1")
    set(dir "${WORK}/case${index}")
    file(REMOVE_RECURSE "${dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DVEXLOR_GENERATED_DIR=${dir} "-D${var}=${value}"
                            -P ${TOP}/cmake/ChannelSettings.cmake
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " err "${err}")
    if(expected MATCHES "^#define")
        if(NOT rc EQUAL 0)
            list(APPEND faults "${var}=\"${value}\" was refused: ${err}")
        else()
            file(READ "${dir}/VexlorSettings.h" header)
            string(FIND "${header}" "${expected}" at)
            if(at EQUAL -1)
                list(APPEND faults "${var}=\"${value}\": the header lacks \"${expected}\"")
            endif()
        endif()
    elseif(rc EQUAL 0)
        list(APPEND faults "${var}=\"${value}\" configured; it should be refused")
    else()
        string(FIND "${err}" "${expected}" at)
        if(at EQUAL -1)
            list(APPEND faults "${var}=\"${value}\": the refusal does not say \"${expected}\": ${err}")
        endif()
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n  " report)
    message(FATAL_ERROR "the settings step went wrong:\n  ${report}")
endif()
message(STATUS "every value of the table was taken or refused as it should be")

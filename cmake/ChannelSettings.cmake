# The two values both processes must share. Deployers choose their own; the defaults
# only make a fresh checkout build and must not be shipped.
set(VEXLOR_PIPE_KEY_PHRASE "Vx7!kQ2#pL9@wR4$zT6&" CACHE STRING
    "Cipher key phrase: exactly 20 printable ASCII characters, the same in both processes")
set(VEXLOR_HANDSHAKE_GREETING "VxHello#2026" CACHE STRING
    "Connection greeting: exactly 12 printable ASCII characters, the same in both processes")

function(vexlor_check_setting var length)
    set(value "${${var}}")
    if(NOT value MATCHES "^[ -~]*$")
        message(FATAL_ERROR "${var} must be exactly ${length} printable ASCII characters; "
                            "the value given holds a character outside printable ASCII (0x20-0x7E).")
    endif()
    string(LENGTH "${value}" actual)
    if(NOT actual EQUAL length)
        message(FATAL_ERROR "${var} must be exactly ${length} printable ASCII characters; "
                            "the value given has ${actual}.")
    endif()
endfunction()

# Emits the value as a brace list of byte values, so no character needs escaping.
function(vexlor_bytes_of var out)
    string(HEX "${${var}}" hex)
    string(REGEX REPLACE "(..)" "0x\\1, " bytes "${hex}")
    string(REGEX REPLACE ", $" "" bytes "${bytes}")
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

vexlor_check_setting(VEXLOR_PIPE_KEY_PHRASE 20)
vexlor_check_setting(VEXLOR_HANDSHAKE_GREETING 12)
vexlor_bytes_of(VEXLOR_PIPE_KEY_PHRASE VEXLOR_PIPE_KEY_PHRASE_BYTES)
vexlor_bytes_of(VEXLOR_HANDSHAKE_GREETING VEXLOR_HANDSHAKE_GREETING_BYTES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VexlorSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/VexlorSettings.h @ONLY)

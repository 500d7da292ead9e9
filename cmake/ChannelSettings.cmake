# The two values both processes must share. Deployers choose their own; the defaults
# only make a fresh checkout build and must not be shipped.
set(VEXLOR_DEFAULT_PIPE_KEY_PHRASE "Vx7!kQ2#pL9@wR4$zT6&")
set(VEXLOR_DEFAULT_HANDSHAKE_GREETING "VxHello#2026")
set(VEXLOR_PIPE_KEY_PHRASE "${VEXLOR_DEFAULT_PIPE_KEY_PHRASE}" CACHE STRING
    "Cipher key phrase: exactly 20 printable ASCII characters, the same in both processes")
set(VEXLOR_HANDSHAKE_GREETING "${VEXLOR_DEFAULT_HANDSHAKE_GREETING}" CACHE STRING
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
               ${VEXLOR_GENERATED_DIR}/VexlorSettings.h @ONLY)

# One plain line, not one per setting: anyone who knows the public defaults can join the channel.
set(public_settings "")
if(VEXLOR_PIPE_KEY_PHRASE STREQUAL VEXLOR_DEFAULT_PIPE_KEY_PHRASE)
    list(APPEND public_settings VEXLOR_PIPE_KEY_PHRASE)
endif()
if(VEXLOR_HANDSHAKE_GREETING STREQUAL VEXLOR_DEFAULT_HANDSHAKE_GREETING)
    list(APPEND public_settings VEXLOR_HANDSHAKE_GREETING)
endif()
if(public_settings)
    list(JOIN public_settings " and " public_settings)
    message(WARNING "${public_settings}: the public default is in use. Fine for trying the "
                    "library; set your own value before shipping a build.")
endif()

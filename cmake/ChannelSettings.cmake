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

# The bounds of the channel's waits, in milliseconds. Each keeps a wait finite and short enough
# for what it blocks: the connect wait runs on the server's own thread, the other two hold the
# host thread (Connect, SendData).
set(VEXLOR_CONNECT_WAIT_MS 30000 CACHE STRING
    "How long a server waits for its client after WaitConnect, in ms (1000 to 3600000)")
set(VEXLOR_CLIENT_BUSY_WAIT_MS 2000 CACHE STRING
    "How long Connect waits for a pipe another client holds, in ms (0 to 60000)")
set(VEXLOR_SEND_BOUND_MS 5000 CACHE STRING
    "How long each write of SendData may wait for a peer that does not read, in ms (100 to 60000)")

function(vexlor_check_bound var min max)
    set(value "${${var}}")
    if(NOT value MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${var} must be a whole number of milliseconds from ${min} to ${max}; "
                            "the value given is \"${value}\".")
    endif()
    # Leading zeros would read as octal in C.
    string(REGEX MATCH "[1-9][0-9]*$" value "${value}")
    if(value STREQUAL "")
        set(value 0)
    endif()
    string(LENGTH "${value}" digits)
    if(digits GREATER 9 OR value LESS min OR value GREATER max)
        message(FATAL_ERROR "${var} must be a whole number of milliseconds from ${min} to ${max}; "
                            "the value given is ${value}.")
    endif()
    set(${var} "${value}" PARENT_SCOPE)
endfunction()

vexlor_check_bound(VEXLOR_CONNECT_WAIT_MS 1000 3600000)
vexlor_check_bound(VEXLOR_CLIENT_BUSY_WAIT_MS 0 60000)
vexlor_check_bound(VEXLOR_SEND_BOUND_MS 100 60000)
vexlor_check_setting(VEXLOR_PIPE_KEY_PHRASE 20)
vexlor_check_setting(VEXLOR_HANDSHAKE_GREETING 12)
vexlor_bytes_of(VEXLOR_PIPE_KEY_PHRASE VEXLOR_PIPE_KEY_PHRASE_BYTES)
vexlor_bytes_of(VEXLOR_HANDSHAKE_GREETING VEXLOR_HANDSHAKE_GREETING_BYTES)
# The build's fingerprint: 8 hex digits of a SHA-256 over the two shared values, enough to tell
# two builds apart and far too few to give either value back. It goes into the DLL's version
# resource, vexlor-peer --version and, for other than the defaults, the release archives' names.
string(SHA256 digest "VexlorProcMsgHelper channel\n${VEXLOR_PIPE_KEY_PHRASE}\n${VEXLOR_HANDSHAKE_GREETING}")
string(SUBSTRING "${digest}" 0 8 fingerprint)
set(is_default OFF)
if(VEXLOR_PIPE_KEY_PHRASE STREQUAL VEXLOR_DEFAULT_PIPE_KEY_PHRASE AND
   VEXLOR_HANDSHAKE_GREETING STREQUAL VEXLOR_DEFAULT_HANDSHAKE_GREETING)
    set(is_default ON)
endif()
# In the cache, where scripts/package reads them.
set(VEXLOR_CHANNEL_FINGERPRINT "${fingerprint}" CACHE INTERNAL
    "Fingerprint of the key phrase and the greeting")
set(VEXLOR_DEFAULT_CHANNEL_SETTINGS "${is_default}" CACHE INTERNAL
    "Whether the key phrase and the greeting are the public defaults")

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

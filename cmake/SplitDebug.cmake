# Run at install time on one installed binary: moves its DWARF debug information into
# <binary>.debug beside it and leaves a debug link to that file in the stripped binary.
#   VEXLOR_SPLIT_FILE  the installed binary
#   VEXLOR_OBJCOPY     objcopy of the target's binutils
get_filename_component(dir "${VEXLOR_SPLIT_FILE}" DIRECTORY)
get_filename_component(name "${VEXLOR_SPLIT_FILE}" NAME)
message(STATUS "Splitting debug information: ${VEXLOR_SPLIT_FILE}.debug")
foreach(step "--only-keep-debug;${name};${name}.debug"
             "--strip-debug;--strip-unneeded;--add-gnu-debuglink=${name}.debug;${name}")
    execute_process(COMMAND "${VEXLOR_OBJCOPY}" ${step} WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "objcopy ${step} failed in ${dir}")
    endif()
endforeach()

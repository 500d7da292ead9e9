# Run at install time on one installed binary. Without a PDB, moves its DWARF debug information
# into <binary>.debug beside it and leaves a debug link to that file; with a PDB (which already
# holds the debug information) it only strips what the static runtime brought along.
#   VEXLOR_SPLIT_FILE  the installed binary
#   VEXLOR_OBJCOPY     objcopy of the target's binutils
#   VEXLOR_PDB         ON when the linker wrote a PDB
get_filename_component(dir "${VEXLOR_SPLIT_FILE}" DIRECTORY)
get_filename_component(name "${VEXLOR_SPLIT_FILE}" NAME)
# Each step is one objcopy call, its arguments separated by commas.
set(strip "--strip-debug,--strip-unneeded")
if(VEXLOR_PDB)
    set(steps "${strip},${name}")
else()
    message(STATUS "Splitting debug information: ${VEXLOR_SPLIT_FILE}.debug")
    set(steps "--only-keep-debug,${name},${name}.debug"
              "${strip},--add-gnu-debuglink=${name}.debug,${name}")
endif()
foreach(step IN LISTS steps)
    string(REPLACE "," ";" step "${step}")
    execute_process(COMMAND "${VEXLOR_OBJCOPY}" ${step} WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "objcopy ${step} failed in ${dir}")
    endif()
endforeach()

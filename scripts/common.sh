# Sourced by the scripts: the project's top folder and one way to configure and build a preset.
# shellcheck shell=bash
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Two jobs more than cores: the cores are shared among the runnable threads, so on cores shared
# with other work a build with only as many jobs as cores gets less of them. VEXLOR_JOBS caps
# the parallel jobs on a machine shared with other work.
jobs=${VEXLOR_JOBS:-$(($(nproc) + 2))}

# vexlor_build PRESET LOG [cmake configure options...] [-- targets...]: configures and builds
# PRESET with -j $jobs, output to LOG; on failure prints the errors and the log's name.
# Set VEXLOR_BINARY_DIR to build somewhere else than the preset's folder.
vexlor_build() {
    local preset=$1 log=$2
    shift 2
    local configure=() targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    local dir=${VEXLOR_BINARY_DIR:-$top/build/$preset}
    mkdir -p "$(dirname "$log")"
    if ! { cmake --preset "$preset" -B "$dir" "${configure[@]}" &&
           cmake --build "$dir" -j "$jobs" "${targets[@]}"; } >"$log" 2>&1; then
        grep -E -A3 'error|Error|FAILED' "$log" | head -n 40
        echo "$preset: build failed (full log: $log)" >&2
        return 1
    fi
}

# VEXLOR_PREBUILT=DIR: the scripts that run built programs (reliability, soak, fuzz) take them
# from DIR (DIR/bin and DIR/wine-run) and neither set up nor build anything. The tests of the
# scripts point it at planted programs.
# vexlor_prepare PRESET LOG [vexlor_build arguments...]: sets build to the folder to run from,
# after setting up and building PRESET unless VEXLOR_PREBUILT names one.
vexlor_prepare() {
    local preset=$1 log=$2
    shift 2
    if [ -n "${VEXLOR_PREBUILT:-}" ]; then
        build=$VEXLOR_PREBUILT
        return 0
    fi
    build=${VEXLOR_BINARY_DIR:-$top/build/$preset}
    "$top/scripts/setup" >/dev/null || return 1
    vexlor_build "$preset" "$log" "$@"
}

# vexlor_run BOUND LOG COMMAND...: runs COMMAND with its output in LOG (a file, never a pipe: a
# wineserver the command starts keeps a copy of its output open) for BOUND seconds at most, then
# TERM to its whole process group and KILL 10 s later. Returns the command's status (124 or 137
# when the bound ended it).
vexlor_run() {
    local bound=$1 log=$2
    shift 2
    timeout -k 10 "$bound" "$@" </dev/null >"$log" 2>&1
}

# vexlor_ending STATUS BOUND: how a command of vexlor_run ended, in words.
vexlor_ending() {
    case $1 in
        0) echo "exit 0" ;;
        124) echo "hung: ended after the bound of $2 s" ;;
        137) echo "hung: killed after the bound of $2 s and 10 s more" ;;
        12[5-7]) echo "could not run (status $1)" ;;
        *) if [ "$1" -gt 128 ]; then
               echo "crashed: killed by signal $(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"
           else
               echo "exit $1"
           fi ;;
    esac
}

# What marks a crash in a Windows program's output: Wine's own line, and the test kit's.
vexlor_crash_lines='^wine: |Unhandled exception|unhandled exception'
